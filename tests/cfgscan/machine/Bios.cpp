// SPDX-License-Identifier: MIT
// The system ROM, the interrupt vectors, the BIOS data area, option ROMs in
// the upper memory area, and the video and keyboard services.

#include "Machine.h"

namespace cfgsim {
namespace {

constexpr uint32_t kSignature = 0xFDFDC;      // FDFDh:000Ch
constexpr uint32_t kIdByte = 0xFDFFE;         // F000h:DFFEh
constexpr uint32_t kBiosDate = 0xFFFF5;       // F000h:FFF5h
constexpr uint32_t kResetVector = 0xFFFF0;

// INT 08h: count the tick in the BIOS data area, call INT 1Ch, end the
// interrupt at the controller.
constexpr uint8_t kTimerHandler[] = {
    0x50,                    // push ax
    0x1E,                    // push ds
    0xB8, 0x40, 0x00,        // mov ax, 40h
    0x8E, 0xD8,              // mov ds, ax
    0xFF, 0x06, 0x6C, 0x00,  // inc word [6Ch]
    0x75, 0x04,              // jnz .counted
    0xFF, 0x06, 0x6E, 0x00,  // inc word [6Eh]
    0xCD, 0x1C,              // .counted: int 1Ch
    0xB0, 0x20,              // mov al, 20h
    0xE6, 0x20,              // out 20h, al
    0x1F,                    // pop ds
    0x58,                    // pop ax
    0xCF,                    // iret
};

// What DOS left on the screen when it started the program.
constexpr char kCommandLine[] = "C:\\>cfgscan";

void build_rom(Machine& m) {
  Memory& mem = m.memory();
  const Description& d = m.description();
  mem.fill(0xC0000, 0xFF, 0x40000);           // open bus and ROM filler
  for (int n = 0; n < 256; ++n) {
    uint32_t stub = m.stub_address(uint8_t(n));
    const uint8_t code[] = {0xCD, uint8_t(n), 0xCF, 0x90};
    mem.write(stub, code, sizeof code);
    mem.set_word(4u * n, uint16_t(stub - linear(Machine::kRomSegment, 0)));
    mem.set_word(4u * n + 2, Machine::kRomSegment);
  }
  mem.write(linear(Machine::kRomSegment, Machine::kTimerOffset), kTimerHandler, sizeof kTimerHandler);
  mem.set_word(4u * 0x08, Machine::kTimerOffset);
  const uint8_t reset[] = {0xEA, 0x00, 0x00, 0x00, 0xF0};   // jmp F000h:0000h
  mem.write(kResetVector, reset, sizeof reset);
  mem.write(kBiosDate, d.bios_date.data(), 8);
  mem.set_word(kSignature, d.signature);
  mem.set_byte(kIdByte, d.id_byte);
}

void build_option_roms(Machine& m) {
  for (const OptionRomDefinition& o : m.description().option_roms) {
    uint32_t at = linear(o.segment, 0);
    m.memory().fill(at, 0x00, 0x800);
    m.memory().set_word(at, 0xAA55);
    m.memory().set_byte(at + 2, 0x800 / 512);
    m.memory().set_byte(at + 3, 0xCB);                   // a retf where the entry would be
    if (!o.maker_mark) continue;
    m.memory().set_word(at + 0x16, 0x2D3C);
    m.memory().set_byte(at + 0x24, uint8_t(o.length_byte ? *o.length_byte : int(o.name.size()) + 1));
    m.memory().write(at + 0x25, o.name.data(), o.name.size());
  }
}

void build_data_area(Machine& m) {
  Memory& mem = m.memory();
  const Description& d = m.description();
  for (size_t i = 0; i < 4; ++i) mem.set_word(uint32_t(0x400 + 2 * i), i < d.com_ports.size() ? d.com_ports[i] : 0);
  mem.set_word(0x408, 0x378);          // LPT1
  mem.set_word(0x410, d.equipment);    // 21h: one diskette drive, 80 x 25 colour
  mem.set_word(0x413, d.memory_kb);    // KB of conventional memory
  mem.set_word(0x41A, 0x1E);           // keyboard buffer head and tail
  mem.set_word(0x41C, 0x1E);
  mem.set_word(0x46C, 0);              // timer ticks since midnight
  mem.set_word(0x46E, 0);
}

void start_screen(Machine& m) {
  Screen& s = m.screen();
  s.set_mode(m.description().video_mode);
  for (const char* c = kCommandLine; *c; ++c) s.put(uint8_t(*c));
  s.put('\r');
  s.put('\n');
  s.take_changed();
}

void install_video(Machine& m) {
  Screen& s = m.screen();
  m.add_service(0x10, 0x00, "set video mode", [&m, &s] { s.set_mode(uint8_t(m.al() & 0x7F)); });
  m.add_service(0x10, 0x02, "set cursor position", [&m, &s] {
    uint16_t dx = m.reg(Reg::DX);
    int row = dx >> 8, column = dx & 0xFF;
    if (row >= Screen::kRows || column >= s.columns()) throw MachineFault("cursor set off the screen");
    s.set_cursor(m.reg(Reg::BX) >> 8, row, column);
  });
  m.add_service(0x10, 0x03, "read cursor position", [&m, &s] {
    auto [row, column] = s.cursor(m.reg(Reg::BX) >> 8);
    m.set_reg(Reg::DX, uint16_t(row << 8 | column));
    m.set_reg(Reg::CX, s.cursor_shape());
  });
  m.add_service(0x10, 0x0F, "get video mode", [&m, &s] {
    m.set_reg(Reg::AX, uint16_t(s.columns() << 8 | s.mode()));
    m.set_reg(Reg::BX, uint16_t((m.reg(Reg::BX) & 0xFF) | s.active_page() << 8));
  });
}

void install_keyboard(Machine& m) {
  Keyboard& k = m.keyboard();
  m.add_service(0x16, 0x00, "read key", [&m, &k] {
    if (k.has_key()) {
      m.set_reg(Reg::AX, k.take());
      return;
    }
    m.record_prompt_page();
    if (!k.program_waits(m.now_tick())) throw MachineFault("the program waits for a key, but the key script has none left");
    m.wait_and_repeat();
  });
  m.add_service(0x16, 0x01, "key status", [&m, &k] {
    if (k.has_key()) m.set_reg(Reg::AX, k.peek());
    m.set_return_flag(Machine::kZero, !k.has_key());
  });
}

// The video cartridge ROM at C000h: its option ROM mark, and each marker
// word with the text and date that follow it.
void build_cartridge(Machine& m) {
  const Description& d = m.description();
  if (d.cartridges.empty()) return;
  Memory& mem = m.memory();
  const uint32_t base = 0xC0000;
  mem.set_word(base, 0xAA55);
  mem.set_byte(base + 2, 0x40);                 // 32 KB
  for (const Description::Cartridge& c : d.cartridges) {
    mem.set_word(base + c.offset, 0x01FE);
    mem.write(base + c.offset + 2, c.text.data(), 25);
    mem.write(base + c.offset + 27, c.date.data(), 8);
  }
}

}  // namespace

void install_disk_and_memory(Machine& m) {
  const Description& d = m.description();
  build_cartridge(m);
  m.add_service(0x12, "memory size", [&m, &d] { m.set_reg(Reg::AX, d.memory_kb); });
  m.add_service(0x15, 0x88, "extended memory free", [&m, &d] {
    m.set_reg(Reg::AX, d.extended_free_kb);
    m.set_return_flag(Machine::kCarry, false);
  });
  m.add_service(0x13, 0x08, "drive parameters", [&m, &d] {
    uint8_t drive = uint8_t(m.reg(Reg::DX));
    if (drive != 0x80 && drive != 0x87) throw MachineFault("INT 13h 08h for a drive that is no hard disk");
    if (!d.hard_disk) {
      m.set_reg(Reg::AX, 0x0700);
      m.set_reg(Reg::CX, 0);
      m.set_reg(Reg::DX, 0);
      m.set_return_flag(Machine::kCarry, true);
      return;
    }
    auto [cylinders, heads, sectors] = *d.hard_disk;
    int top = cylinders - 1;
    m.set_reg(Reg::AX, 0);
    m.set_reg(Reg::CX, uint16_t((top & 0xFF) << 8 | (top >> 8) << 6 | sectors));
    m.set_reg(Reg::DX, uint16_t((heads - 1) << 8 | 1));
    m.set_return_flag(Machine::kCarry, false);
  });
}

void install_bios(Machine& m) {
  build_rom(m);
  build_option_roms(m);
  build_data_area(m);
  start_screen(m);
  install_video(m);
  install_keyboard(m);
}

}  // namespace cfgsim
