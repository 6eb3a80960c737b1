// SPDX-License-Identifier: MIT
// The simulated machine itself: what it models, and that it refuses loudly
// what it does not.

#include <gtest/gtest.h>

#include <stdexcept>

#include "Cfgscan.h"
#include "machine/Decode8086.h"

namespace cfgtest {
namespace {

using cfgsim::Machine;
using cfgsim::Reg;

// Checks the decoder on its own, then the machine built around it, then the errors of the
// description parser. Most machine tests assemble a few bytes by hand, run them through Bare::call
// and look at registers, counters, memory or the failure text. Tables carry a source position in
// each row, so a failed check points at its row rather than at the loop. Several expected values
// depend on numbers in the description text, such as the speed or the instruction limit, so the
// two have to be changed together.
struct DecodeRow {
  Where where;
  std::vector<uint8_t> bytes;
  int length;
  bool valid;
};

TEST(Decode8086, LengthsAndLaterInstructions) {
  // Rows refused at the opcode have length 1. Where the opcode is an 8086 one and its ModR/M byte
  // makes it invalid, as in the last three rows, the length is 2.
  const DecodeRow rows[] = {
      {HERE, {0x90}, 1, true},                              // nop
      {HERE, {0xB8, 0x34, 0x12}, 3, true},                  // mov ax, 1234h
      {HERE, {0x26, 0x8A, 0x04}, 3, true},                  // mov al, [es:si]
      {HERE, {0x81, 0x3E, 0x00, 0x01, 0x55, 0xAA}, 6, true}, // cmp word [100h], AA55h
      {HERE, {0x83, 0x46, 0x02, 0x01}, 4, true},            // add word [bp+2], 1
      {HERE, {0xF6, 0x06, 0x10, 0x00, 0x80}, 5, true},      // test byte [10h], 80h
      {HERE, {0xF7, 0xF1}, 2, true},                        // div cx
      {HERE, {0xFF, 0x1E, 0x00, 0x01}, 4, true},            // call far [100h]
      {HERE, {0x9A, 0, 0, 0, 0xF0}, 5, true},               // call F000h:0000h
      {HERE, {0xF3, 0xAB}, 2, true},                        // rep stosw
      {HERE, {0xDB, 0xE3}, 2, true},                        // fninit
      {HERE, {0xD9, 0x3E, 0x00, 0x01}, 4, true},            // fnstcw [100h]
      {HERE, {0xC1, 0xE0, 0x04}, 1, false},                 // shl ax, 4
      {HERE, {0x6A, 0x01}, 1, false},                       // push 1
      {HERE, {0x60}, 1, false},                             // pusha
      {HERE, {0x0F, 0xB6, 0xC0}, 1, false},                 // movzx
      {HERE, {0x66, 0x40}, 1, false},                       // inc eax
      {HERE, {0xC8, 0, 0, 0}, 1, false},                    // enter
      {HERE, {0x8E, 0xE0}, 2, false},                       // mov fs, ax
      {HERE, {0xFF, 0xF8}, 2, false},                       // FF /7
      {HERE, {0x8D, 0xC0}, 2, false},                       // lea ax, ax
  };
  for (const DecodeRow& row : rows) {
    testing::ScopedTrace trace(row.where.file, row.where.line, "");
    cfgsim::Decoded d = cfgsim::decode_8086(row.bytes.data(), row.bytes.size());
    EXPECT_EQ(d.length, row.length);
    EXPECT_EQ(d.valid, row.valid) << d.problem;
  }
}

// A machine without a program, running a few bytes of code at 2000h:0000h.
struct Bare {
  // The stack lies in a segment of its own, away from the code. FLAGS 0202h turns interrupts on,
  // which the timer needs; bit 1 is always set on this CPU.
  explicit Bare(const std::string& description = "model 0") : m(cfgsim::parse_description(description)) {
    m.set_reg(Reg::SS, 0x3000);
    m.set_reg(Reg::SP, 0x1000);
    m.set_reg(Reg::FLAGS, 0x0202);
  }
  // The code is entered by a near call, so it has to end in a near RET (C3h) to return normally.
  // Each call overwrites the code at the same address, while the machine's other state carries
  // over to the next one.
  bool call(const std::vector<uint8_t>& code) {
    m.write_code(cfgsim::linear(0x2000, 0), code);
    return m.call_near(0x2000, 0, 0xFFF0);
  }
  Machine m;
};

struct FaultRow {
  Where where;
  std::vector<uint8_t> code;
  std::string failure;
};

TEST(Machine, RefusesWhatItDoesNotModel) {
  const FaultRow rows[] = {
      {HERE, {0xC1, 0xE0, 0x04, 0xC3}, "opcode C1h is not an 8086 instruction"},
      {HERE, {0x66, 0x40, 0xC3}, "opcode 66h is not an 8086 instruction"},
      {HERE, {0xCD, 0x13, 0xC3}, "INT 13h function 00h is not modelled"},
      {HERE, {0xCD, 0x60, 0xC3}, "INT 60h is not modelled"},
      {HERE, {0xB4, 0x3D, 0xCD, 0x21, 0xC3}, "INT 21h function 3Dh is not modelled"},
      {HERE, {0xB4, 0x05, 0xCD, 0x10, 0xC3}, "INT 10h function 05h is not modelled"},
      {HERE, {0xB8, 0xFF, 0xE4, 0xCD, 0x15, 0xC3}, "INT 15h function E4FFh is not modelled"},
      {HERE, {0xE4, 0x62, 0xC3}, "IN from port 062h, which is not modelled"},
      {HERE, {0xBA, 0xF8, 0x02, 0xEE, 0xC3}, "OUT 00h to port 2F8h, which is not modelled"},
      {HERE, {0xB0, 0x61, 0xE6, 0x20, 0xC3}, "interrupt controller command other than EOI"},
      // mov ax, F000h; mov es, ax; mov byte [es:0], 1
      {HERE, {0xB8, 0x00, 0xF0, 0x8E, 0xC0, 0x26, 0xC6, 0x06, 0x00, 0x00, 0x01, 0xC3},
       "write to ROM at linear address F0000h"},
      // xor ax, ax; div al
      {HERE, {0x31, 0xC0, 0xF6, 0xF0, 0xC3}, "CPU exception 0"},
      // cli; hlt
      {HERE, {0xFA, 0xF4, 0xC3}, "HLT with interrupts disabled"},
      // jmp $
      {HERE, {0xEB, 0xFE}, "the program ran for more than 1000000 instructions"},
      // mov ah, 07h; int 21h: no key in the script
      {HERE, {0xB4, 0x07, 0xCD, 0x21, 0xC3}, "the program waits for a key, but the key script has none left"},
  };
  for (const FaultRow& row : rows) {
    testing::ScopedTrace trace(row.where.file, row.where.line, row.failure);
    // A new machine for each row, so one failure can't affect the next. The limit keeps the
    // endless jump short and appears in that row's expected text.
    Bare bare("model 0\nmax-instructions 1000000");
    EXPECT_FALSE(bare.call(row.code));
    // rfind from position 0 tests for a prefix: the message may go on after the expected words.
    EXPECT_EQ(bare.m.failure().rfind(row.failure, 0), 0u) << bare.m.failure();
  }
}

// The program spins until the BIOS tick count at 0040h:006Ch reaches 5. At 5000 instructions per
// tick that takes 25000 instructions, and the upper bound leaves 100 more for the last handler run
// and the return.
TEST(Machine, TimerTicksAtItsRateThroughTheRomHandler) {
  Bare bare("model 0\nspeed 5000");
  // mov ax, 40h; mov ds, ax; again: cmp word [6Ch], 5; jb again; ret
  ASSERT_TRUE(bare.call({0xB8, 0x40, 0x00, 0x8E, 0xD8, 0x83, 0x3E, 0x6C, 0x00, 0x05, 0x72, 0xF9, 0xC3}))
      << bare.m.failure();
  EXPECT_EQ(bare.m.ticks(), 5u);
  EXPECT_EQ(bare.m.timer_chain_calls(), 5u);
  EXPECT_GE(bare.m.instructions(), 5u * 5000);
  EXPECT_LT(bare.m.instructions(), 5u * 5000 + 100);
  int eois = 0;
  // Each tick's handler must acknowledge the interrupt by writing 20h to port 20h, and the write
  // must come from ROM code, so five ticks give five matches.
  for (const auto& p : bare.m.port_log()) eois += p.write && p.port == 0x20 && p.value == 0x20 && p.from_rom;
  EXPECT_EQ(eois, 5);
}

TEST(Machine, HltWaitsForTheNextTick) {
  Bare bare("model 0\nspeed 5000");
  ASSERT_TRUE(bare.call({0xFB, 0xF4, 0xC3})) << bare.m.failure();   // sti; hlt; ret
  EXPECT_EQ(bare.m.ticks(), 1u);
  // The code itself is three instructions, so the wait in HLT has to advance the instruction count
  // by the rest of the tick.
  EXPECT_GE(bare.m.instructions(), 5000u);
}

// Both reads of the typed-ahead keys must finish before the first tick. The third finds the buffer
// empty and waits, and only that wait brings the scripted "c", kTypingTicks later.
TEST(Machine, KeyScriptTypesAheadAndAtWaits) {
  Bare bare("model 0\nspeed 5000\ntype-ahead \"ab\"\nkeys \"c\"");
  const std::vector<uint8_t> read = {0xB4, 0x07, 0xCD, 0x21, 0xC3};   // mov ah, 07h; int 21h; ret
  std::string got;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(bare.call(read)) << bare.m.failure();
    got += char(bare.m.al());
  }
  EXPECT_EQ(bare.m.ticks(), 0u) << "typed-ahead keys are there at once";
  ASSERT_TRUE(bare.call(read)) << bare.m.failure();
  got += char(bare.m.al());
  EXPECT_EQ(got, "abc");
  EXPECT_EQ(bare.m.ticks(), cfgsim::Keyboard::kTypingTicks) << "a key at a wait comes a little later";
  EXPECT_EQ(bare.m.keyboard().keys_left(), 0u);

  // INT 16h function 01h: ZF set with the buffer empty.
  ASSERT_TRUE(bare.call({0xB4, 0x01, 0xCD, 0x16, 0xC3})) << bare.m.failure();
  // All three keys have been read by now, so the buffer is empty.
  EXPECT_TRUE(bare.m.reg(Reg::FLAGS) & Machine::kZero);
}

TEST(Machine, LoadsTheProgramAsDosDoes) {
  Session run = load_cfgscan("model 0\npsp 2000\nenv 1F00");
  Machine& m = run.m();
  const Program& p = Program::get();
  // The PSP takes 100h bytes, or 10h paragraphs, so a PSP at 2000h puts the program at 2010h. DS
  // and ES still point at the PSP itself.
  EXPECT_EQ(m.reg(Reg::CS), 0x2010);
  EXPECT_EQ(m.reg(Reg::IP), p.offset("start"));
  EXPECT_EQ(m.reg(Reg::SS), run.segment("stack"));
  EXPECT_EQ(m.reg(Reg::SP), 512);
  EXPECT_EQ(m.reg(Reg::DS), 0x2000);
  EXPECT_EQ(m.reg(Reg::ES), 0x2000);
  // Both relocated immediates hold the data segment.
  for (const char* at : {"reloc_data_main", "reloc_data_hook"})
    EXPECT_EQ(m.memory().word(cfgsim::linear(0x2010, uint16_t(p.offset(at) + 1))), run.segment("data")) << at;
  // The PSP starts with the bytes CDh 20h, an INT 20h instruction, which read as a little-endian
  // word give 20CDh.
  EXPECT_EQ(m.memory().word(0x20000), 0x20CD);
  // Offset 2Ch of the PSP holds the environment's segment, here the one set by "env" in the
  // description.
  EXPECT_EQ(m.memory().word(0x2002C), 0x1F00);
  // 22 characters and the terminating zero; the explicit length keeps that zero in the expected
  // string.
  EXPECT_EQ(m.memory().text(0x1F000, 23), std::string("COMSPEC=C:\\COMMAND.COM\0", 23));
  // Segment 9F80h leaves only 80h paragraphs, 2 KB, below A0000h.
  EXPECT_THROW(load_cfgscan("psp 9F80"), cfgsim::MachineFault);
}

TEST(Machine, RomWindowShowsSocketsAndGivesTheRamBack) {
  Bare bare("model 0\nchip 1 size=32\nchip 4 size=64");
  cfgsim::Memory& mem = bare.m.memory();
  cfgsim::RomSockets& s = bare.m.rom_sockets();
  // Markers in the first and last byte of the window's RAM; the ROMs cover both, and they must be
  // back once the window is off.
  mem.set_byte(0x80000, 0x5A);
  mem.set_byte(0x9FFFF, 0xA5);
  s.set_window(true);
  s.show(0, 1);
  s.show(1, 4);
  s.show(2, 4);
  s.show(3, 7);
  EXPECT_EQ(mem.byte(0x80000), s.chip(1)[0]);
  EXPECT_EQ(mem.byte(0x88000), s.chip(4)[0x8000]) << "quarter 1 shows the upper half of a 64 KB chip";
  EXPECT_EQ(mem.byte(0x90000), s.chip(4)[0]) << "and quarter 2 its lower half again";
  EXPECT_EQ(mem.byte(0x9FFFF), 0xFF) << "an empty socket";
  // The program may not write while a ROM shows.
  EXPECT_FALSE(bare.call({0xB8, 0x00, 0x80, 0x8E, 0xC0, 0x26, 0xC6, 0x06, 0x10, 0x00, 0x01, 0xC3}));
  // The code stored 1 at 8000h:0010h, which is linear 80010h, inside quarter 0.
  EXPECT_EQ(bare.m.failure().rfind("write to ROM at linear address 80010h", 0), 0u) << bare.m.failure();
  s.set_window(false);
  EXPECT_EQ(mem.byte(0x80000), 0x5A);
  EXPECT_EQ(mem.byte(0x9FFFF), 0xA5);
}

TEST(Machine, ScreenWrapsAndScrolls) {
  Bare bare;
  cfgsim::Screen& s = bare.m.screen();
  s.set_mode(2);
  // 80 digits fill row 0 and wrap; the other five, "01234", leave the cursor at row 1, column 5.
  for (int i = 0; i < 85; ++i) s.put(uint8_t('0' + i % 10));
  EXPECT_EQ(s.cursor(0), std::make_pair(1, 5));
  // From row 1, the 24th line feed would reach row 25, so the page scrolls once and "01234" moves
  // up to row 0. LF leaves the column at 5.
  for (int i = 0; i < 24; ++i) s.put('\n');
  std::vector<std::string> rows = s.rows();
  EXPECT_EQ(rows[0], "01234");
  EXPECT_EQ(s.cursor(0), std::make_pair(24, 5));
  // DOS expands a tab to the next multiple of eight.
  ASSERT_TRUE(bare.call({0xB2, 0x09, 0xB4, 0x02, 0xCD, 0x21, 0xC3})) << bare.m.failure();
  EXPECT_EQ(s.cursor(0), std::make_pair(24, 8));
}

TEST(Description, ErrorsNameTheLine) {
  auto error = [](const std::string& text) {
    try {
      cfgsim::parse_description(text);
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    // Text that parses without an error gives this string, so the comparison fails and prints it.
    return std::string("no error");
  };
  EXPECT_EQ(error("model 0\nrom 9 size=32"), "machine description line 2: socket '9' is out of range");
  EXPECT_EQ(error("model 0\n\n# note\nmodel 7"), "machine description line 4: model '7' is out of range");
  EXPECT_EQ(error("psp 10000"), "machine description line 1: PSP segment '10000' is out of range");
  // Segment C840h is linear C8400h, only 1 KB past a 2 KB boundary.
  EXPECT_EQ(error("option-rom C840 other"), "machine description line 1: an option ROM starts on a 2 KB boundary");
  EXPECT_EQ(error("rom 1 size=32 colour=red"), "machine description line 1: unknown ROM setting 'colour'");
  EXPECT_EQ(error("keys \"open"), "machine description line 1: unterminated text");
  EXPECT_EQ(error("bogus"), "machine description line 1: unknown setting 'bogus'");
  EXPECT_EQ(error("model 5\nextended"), "machine description line 2: wrong number of words for 'extended'");
  EXPECT_EQ(error("port 378=01"), "machine description line 1: port 378 is not a configuration port");
  EXPECT_EQ(error("hard-disk 615/4"), "machine description line 1: hard-disk takes C/H/S");
  EXPECT_EQ(error("ems-driver 5.0"), "machine description line 1: ems-driver takes version 3.2 or 4.0");
  EXPECT_EQ(error("cartridge \"1/1/90\""), "machine description line 1: cartridge needs an 8-character date");
  EXPECT_EQ(error("modem-reply ATI \"x\" wait=3"), "machine description line 1: unknown modem-reply setting 'wait'");
  // Both lines claim socket 1. Each is valid alone, so the clash is expected as a MachineFault,
  // not as an error that names a line.
  EXPECT_THROW(Machine(cfgsim::parse_description("rom 1 size=32\nchip 1 size=32")), cfgsim::MachineFault);
}

}  // namespace
}  // namespace cfgtest
