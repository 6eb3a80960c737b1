// SPDX-License-Identifier: MIT
// DOS: loading an MZ program with its PSP and environment, and the INT 21h
// functions the program uses. Standard output is the console.

#include <cstdio>

#include "Machine.h"

namespace cfgsim {
namespace {

// Puts an MZ program into memory behind its PSP and environment, sets the registers for its start,
// and answers its INT 21h calls. The services read arguments from the machine's registers and
// leave results there; calls outside the modelled range throw MachineFault. load_mz() saves
// vectors 22h to 24h in the PSP and terminate() copies them back, so a program may change them
// freely in between. Console output goes both to a transcript in DosState and to the screen.
constexpr uint16_t kTopOfMemory = 0xA000;
constexpr uint32_t kPspVector22 = 0x0A;           // saved INT 22h, 23h, 24h
constexpr int kSavedVectors = 3;

void console_out(Machine& m, uint8_t c) {
  m.dos().output += char(c);
  Screen& s = m.screen();
  if (c != '\t') {
    s.put(c);
    return;
  }
  // The transcript keeps the tab itself, while the screen gets spaces up to the next multiple of
  // 8: three from column 5, and a full eight from column 8, since the loop writes before it tests.
  do s.put(' ');
  while (s.cursor(s.active_page()).second % 8);
}

void read_char(Machine& m) {
  DosState& dos = m.dos();
  // A key without a character takes two calls: key 3B00h gives AL = 0 first and leaves 3Bh here
  // for the next call, which must not touch the keyboard buffer.
  if (dos.pending_scan >= 0) {
    m.set_al(uint8_t(dos.pending_scan));
    dos.pending_scan = -1;
    return;
  }
  Keyboard& k = m.keyboard();
  if (k.has_key()) {
    uint16_t key = k.take();
    if ((key & 0xFF) == 0) dos.pending_scan = key >> 8;
    m.set_al(uint8_t(key));
    return;
  }
  m.record_prompt_page();
  // Nothing is returned in AL on this path. The key is only scheduled here and reaches the buffer
  // in a later Keyboard::tick().
  if (!k.program_waits(m.now_tick())) throw MachineFault("the program waits for a key, but the key script has none left");
  m.wait_and_repeat();
}

void put_text(Machine& m) {
  uint16_t ds = m.reg(Reg::DS), offset = m.reg(Reg::DX);
  // The 16-bit offset wraps from FFFFh to 0 inside the segment, so n is what ends the search after
  // one pass over all 64 KB.
  for (uint32_t n = 0; n < 0x10000; ++n, ++offset) {
    uint8_t c = m.memory().byte(linear(ds, offset));
    if (c == '$') {
      m.set_al('$');
      return;
    }
    console_out(m, c);
  }
  throw MachineFault("function 09h text has no '$' within 64 KB");
}

void terminate(Machine& m) {
  uint16_t psp = m.description().psp;
  for (int i = 0; i < kSavedVectors; ++i) {
    // Each saved vector is an offset word and a segment word: for i = 1, PSP:000Eh goes back to
    // 0000h:008Ch, the entry of INT 23h.
    uint32_t saved = linear(psp, uint16_t(kPspVector22 + 4 * i));
    m.memory().set_word(4u * (0x22 + i), m.memory().word(saved));
    m.memory().set_word(4u * (0x22 + i) + 2, m.memory().word(saved + 2));
  }
  m.exit_program(m.al());
}

}  // namespace

void install_dos(Machine& m) {
  m.add_service(0x21, 0x02, "character output", [&m] {
    uint8_t c = uint8_t(m.reg(Reg::DX));
    console_out(m, c);
    m.set_al(c);
  });
  m.add_service(0x21, 0x07, "direct character input without echo", [&m] { read_char(m); });
  m.add_service(0x21, 0x09, "text output", [&m] { put_text(m); });
  m.add_service(0x21, 0x25, "set interrupt vector", [&m] {
    uint32_t at = 4u * m.al();
    m.memory().set_word(at, m.reg(Reg::DX));
    m.memory().set_word(at + 2, m.reg(Reg::DS));
  });
  m.add_service(0x21, 0x33, "break checking", [&m] {
    if (m.al() == 0x00) {
      // Only DL carries the answer; DH stays as the caller had it.
      m.set_reg(Reg::DX, uint16_t((m.reg(Reg::DX) & 0xFF00) | (m.dos().break_checking ? 1 : 0)));
    } else if (m.al() == 0x01) {
      uint8_t dl = uint8_t(m.reg(Reg::DX));
      if (dl > 1) throw MachineFault("break checking set to neither 0 nor 1");
      m.dos().break_checking = dl == 1;
    } else {
      throw MachineFault("function 33h subfunction not modelled");
    }
  });
  m.add_service(0x21, 0x35, "get interrupt vector", [&m] {
    uint32_t at = 4u * m.al();
    m.set_reg(Reg::BX, m.memory().word(at));
    m.set_reg(Reg::ES, m.memory().word(at + 2));
  });
  m.add_service(0x21, 0x4C, "terminate", [&m] { terminate(m); });
  m.add_service(0x23, "DOS break handler", [] { throw MachineFault("DOS's own break handler ran"); });
}

// The interrupt table must be set up before this runs, because the PSP takes its copies of vectors
// 22h to 24h from it.
void load_mz(Machine& m, const std::vector<uint8_t>& exe) {
  auto word = [&](size_t at) -> uint16_t {
    if (at + 2 > exe.size()) throw MachineFault("MZ file too short");
    return uint16_t(exe[at] | exe[at + 1] << 8);
  };
  if (word(0) != 0x5A4D) throw MachineFault("not an MZ file");
  // Word 4 counts 512-byte pages and word 2 the bytes used in the last one, 0 meaning a full page.
  // With 3 pages and 80 bytes the size is 1536 - 432 = 1104.
  uint32_t file_size = uint32_t(word(4)) * 512 - (word(2) ? 512 - word(2) : 0);
  uint32_t header = uint32_t(word(8)) * 16;
  if (file_size > exe.size() || header > file_size) throw MachineFault("MZ header does not fit the file");
  uint32_t module = file_size - header;
  uint16_t psp = m.description().psp, env = m.description().env;
  // The PSP takes 100h bytes, which is 10h paragraphs, and the program image follows directly.
  uint16_t load = uint16_t(psp + 0x10);
  // The image is rounded up to whole paragraphs, and the header's minimum of extra paragraphs is
  // added for memory the file does not contain.
  uint32_t paragraphs = (module + 15) / 16 + word(0x0A);
  if (load + paragraphs > kTopOfMemory) throw MachineFault("not enough memory to load the program");
  Memory& mem = m.memory();
  mem.write(linear(load, 0), exe.data() + header, module);
  // Each table entry is an offset and a segment within the image, naming a word that holds a
  // segment relative to the image's start. With the load segment at 1010h, a stored 0020h becomes
  // 1030h.
  for (uint16_t i = 0, count = word(6), table = word(0x18); i < count; ++i) {
    uint32_t at = linear(uint16_t(load + word(table + 4u * i + 2)), word(table + 4u * i));
    mem.set_word(at, uint16_t(mem.word(at) + load));
  }

  uint32_t p = linear(psp, 0);
  mem.fill(p, 0, 0x100);
  mem.set_word(p, 0x20CD);                         // INT 20h
  mem.set_word(p + 2, kTopOfMemory);
  for (int i = 0; i < kSavedVectors; ++i) {
    mem.set_word(p + kPspVector22 + 4 * i, mem.word(4u * (0x22 + i)));
    mem.set_word(p + kPspVector22 + 4 * i + 2, mem.word(4u * (0x22 + i) + 2));
  }
  mem.set_word(p + 0x2C, env);
  mem.set_byte(p + 0x50, 0xCD);                    // INT 21h; RETF
  mem.set_byte(p + 0x51, 0x21);
  mem.set_byte(p + 0x52, 0xCB);
  mem.set_byte(p + 0x80, 0);                       // empty command tail
  mem.set_byte(p + 0x81, 0x0D);
  // An empty string ends the variables, then come the count word 1 and the program's path. sizeof
  // includes the closing NUL, which ends the path.
  static const char environment[] = "COMSPEC=C:\\COMMAND.COM\0PATH=C:\\\0\0\x01\0C:\\CFGSCAN.EXE";
  mem.write(linear(env, 0), environment, sizeof environment);

  m.set_reg(Reg::CS, uint16_t(load + word(0x16)));
  m.set_reg(Reg::IP, word(0x14));
  m.set_reg(Reg::SS, uint16_t(load + word(0x0E)));
  m.set_reg(Reg::SP, word(0x10));
  m.set_reg(Reg::DS, psp);
  m.set_reg(Reg::ES, psp);
  m.set_reg(Reg::AX, 0);
  m.set_reg(Reg::BX, 0);
  m.set_reg(Reg::CX, 0x00FF);
  m.set_reg(Reg::DX, psp);
  // Interrupts start enabled (bit 9); bit 1 always reads as set on this processor family.
  m.set_reg(Reg::FLAGS, 0x0202);
}

}  // namespace cfgsim
