// SPDX-License-Identifier: MIT
// cfgscan's program flow: the machine check, model_code, start-up and
// shutdown, the interrupt hooks, paging and the number output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Cfgscan.h"

namespace cfgtest {
namespace {

using cfgsim::Machine;
using cfgsim::Reg;

const std::string kRefusal = "This program is not supported on this computer\r\n";

std::vector<cfgsim::ServiceCall> calls_of(const Machine& m, uint8_t interrupt) {
  std::vector<cfgsim::ServiceCall> out;
  for (const auto& c : m.service_log())
    if (c.interrupt == interrupt) out.push_back(c);
  return out;
}

struct RefusalRow {
  Where where;
  std::string description;
};

TEST(MachineCheck, RefusesOtherMachinesAndChangesNothing) {
  const RefusalRow rows[] = {
      {HERE, "signature 0000\nid 00"},
      {HERE, "signature 2D2E\nid 74"},
      {HERE, "id 01"},             // bit 0 set, but not a maker's ID
      {HERE, "id 0C"},
      {HERE, "id 05"},
      {HERE, "id 24"},
      {HERE, "id FF"},
      {HERE, "id 74\nsignature 2D2D\nid 75"},
  };
  for (const RefusalRow& row : rows) {
    testing::ScopedTrace trace(row.where.file, row.where.line, row.description);
    Session run = load_cfgscan(row.description);
    std::vector<uint8_t> vectors(run.m().memory().data(), run.m().memory().data() + 0x400);
    run.ended = run.m().run();
    const Machine& m = run.m();
    ASSERT_TRUE(run.ended) << describe(run);
    EXPECT_EQ(m.dos().output, kRefusal);
    EXPECT_EQ(m.exit_code(), 0);
    EXPECT_EQ(m.exit_screen(), "C:\\>cfgscan\nThis program is not supported on this computer");
    EXPECT_TRUE(m.prompt_pages().empty());
    EXPECT_TRUE(calls_of(m, 0x10).empty()) << "the video mode was touched";
    EXPECT_TRUE(m.dos().break_checking);
    EXPECT_TRUE(m.port_log().empty());
    EXPECT_EQ(0, std::memcmp(vectors.data(), m.memory().data(), vectors.size())) << "a vector changed";
    ASSERT_EQ(m.service_log().size(), 2u);
    EXPECT_EQ(m.service_log()[0].ax >> 8, 0x09);
    EXPECT_EQ(m.service_log()[1].ax >> 8, 0x4C);
  }
}

struct ModelRow {
  Where where;
  std::string id;
  int model_code;
  bool bios_slots;
};

// The pages of each model are in report_test.cpp; here the model code, and
// who drives the ROM sockets.
TEST(MachineCheck, EachIdGivesItsModelCode) {
  const ModelRow rows[] = {
      {HERE, "00", 0, false}, {HERE, "03", 1, false}, {HERE, "04", 2, false}, {HERE, "08", 3, false},
      {HERE, "14", 4, false}, {HERE, "34", 5, true},  {HERE, "74", 6, true},
  };
  for (const ModelRow& row : rows) {
    testing::ScopedTrace trace(row.where.file, row.where.line, "id " + row.id);
    Session run = run_cfgscan("id " + row.id + "\nkeys auto");
    const Machine& m = run.m();
    ASSERT_TRUE(run.ended) << describe(run);
    EXPECT_EQ(run.byte("model_code"), row.model_code);
    std::vector<uint16_t> slot_calls;
    for (const auto& c : calls_of(m, 0x15))
      if (c.ax >= 0xE400 && c.ax <= 0xE404) slot_calls.push_back(c.ax);
    bool window_ports = false;
    for (const auto& p : m.port_log()) window_ports |= p.port == 0x405;
    if (row.bios_slots) {
      EXPECT_EQ(slot_calls, (std::vector<uint16_t>{0xE400, 0xE401, 0xE404}));
      EXPECT_FALSE(window_ports) << "drove the socket hardware itself";
    } else {
      EXPECT_TRUE(slot_calls.empty());
      EXPECT_TRUE(window_ports);
    }
  }
}

TEST(Flow, StartsAndEndsInOrder) {
  Session run = run_cfgscan("model 0\nvideo-mode 7\nkeys \"\\r\\r\"");
  const Machine& m = run.m();
  ASSERT_TRUE(run.ended) << describe(run);

  // The texts, in order: the wait text first, the final prompt last.
  const std::string wait = "Checking configuration. Please wait.";
  const std::string done = "Scanning complete - Press return to exit.";
  EXPECT_EQ(m.dos().output.rfind(wait, 0), 0u);
  EXPECT_EQ(m.dos().output.substr(m.dos().output.size() - done.size()), done);

  // Video and DOS calls of start-up, in order (AL = -1: any).
  struct Call {
    uint8_t interrupt, ah;
    int al;
  };
  const Call expected[] = {
      {0x10, 0x0F, -1},    // read the video mode
      {0x10, 0x00, 0x02},  // clear the screen: mode 2
      {0x10, 0x0F, -1},    // read the display page
      {0x21, 0x09, -1},    // the wait text
      {0x21, 0x33, 0x01},  // break checking ...
      {0x21, 0x25, 0x23},  // INT 23h
      {0x10, 0x00, 0x02},  // the report screen
  };
  std::vector<cfgsim::ServiceCall> calls;
  for (const auto& c : m.service_log())
    if (c.interrupt == 0x10 || c.interrupt == 0x21) calls.push_back(c);
  ASSERT_GE(calls.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE("call " + std::to_string(i));
    EXPECT_EQ(calls[i].interrupt, expected[i].interrupt);
    EXPECT_EQ(calls[i].ax >> 8, expected[i].ah);
    if (expected[i].al >= 0) {
      EXPECT_EQ(calls[i].ax & 0xFF, expected[i].al);
    }
  }
  EXPECT_EQ(calls[3].dx, run.address("text_please_wait") - cfgsim::linear(run.segment("data"), 0));

  // Break checking off, and INT 23h pointed at an IRET.
  auto log = m.service_log();
  auto set_break = std::find_if(log.begin(), log.end(), [](const auto& c) { return c.interrupt == 0x21 && c.ax == 0x3301; });
  ASSERT_NE(set_break, log.end());
  EXPECT_EQ(set_break->dx & 0xFF, 0);
  EXPECT_FALSE(m.dos().break_checking);
  auto set_23 = std::find_if(log.begin(), log.end(), [](const auto& c) { return c.interrupt == 0x21 && c.ax == 0x2523; });
  ASSERT_NE(set_23, log.end());
  EXPECT_EQ(set_23->ds, run.segment("code"));
  EXPECT_EQ(run.m().memory().byte(cfgsim::linear(set_23->ds, set_23->dx)), 0xCF);

  // Shutdown: the saved mode set again, then the exit; the timer vector back.
  std::vector<cfgsim::ServiceCall> video = calls_of(m, 0x10);
  EXPECT_EQ(video.back().ax, 0x0007);
  EXPECT_EQ(log.back().ax, 0x4C00);
  EXPECT_EQ(m.exit_code(), 0);
  EXPECT_EQ(m.vector(0x1C), uint32_t(Machine::kRomSegment) << 16 | (m.stub_address(0x1C) & 0xFFFF));
  EXPECT_EQ(m.exit_screen(), "");
  EXPECT_EQ(m.keyboard().keys_left(), 0u);
}

TEST(Flow, TimerHookCountsTicksAndChains) {
  // On a slow machine the scan for the chips of a several-chip ROM, which
  // runs with interrupts enabled, takes many ticks.
  Session run = run_rom_entries("model 0\nspeed 2000\nrom 2 size=96 chips=-,5,6\nkeys \"\\r\"");
  const Machine& m = run.m();
  ASSERT_TRUE(run.ended) << describe(run);
  uint16_t bios_ticks = m.memory().word(0x46C);
  uint16_t hooked = run.word("tick_count");
  EXPECT_GT(hooked, 100);
  EXPECT_LE(hooked, bios_ticks);
  EXPECT_EQ(m.timer_chain_calls(), bios_ticks) << "every tick reached the previous INT 1Ch handler";
  EXPECT_LT(bios_ticks, m.ticks()) << "ticks due while a ROM was in the window were lost";
}

struct NumberRow {
  Where where;
  uint16_t value;
  uint8_t base, width;
  bool left;
  std::string text;
};

TEST(PrintNumber, PrintsAsTheRulesSay) {
  const NumberRow rows[] = {
      {HERE, 0, 10, 4, false, "   0"},    {HERE, 0, 10, 4, true, "0"},
      {HERE, 26, 16, 4, false, "001A"},   {HERE, 26, 16, 4, true, "001A"},
      {HERE, 640, 10, 4, true, "640"},    {HERE, 640, 10, 4, false, " 640"},
      {HERE, 7, 10, 1, false, "7"},       {HERE, 0, 10, 1, true, "0"},
      {HERE, 65535, 10, 5, false, "65535"}, {HERE, 100, 10, 5, true, "100"},
      {HERE, 1001, 10, 5, false, " 1001"}, {HERE, 0xBEEF, 16, 4, false, "BEEF"},
      {HERE, 0, 16, 2, true, "00"},        {HERE, 5, 10, 3, false, "  5"},
      {HERE, 10, 10, 2, true, "10"},       {HERE, 3, 10, 2, true, "3"},
  };
  for (const NumberRow& row : rows) {
    testing::ScopedTrace trace(row.where.file, row.where.line, row.text);
    Session run = load_cfgscan("model 0");
    Machine& m = run.m();
    m.set_reg(Reg::AX, row.value);
    m.set_reg(Reg::BX, uint16_t((row.width | (row.left ? 0x80 : 0)) << 8 | row.base));
    m.set_reg(Reg::CX, 0x1111);
    m.set_reg(Reg::DX, 0x2222);
    m.set_reg(Reg::SI, 0x3333);
    m.set_reg(Reg::DI, 0x4444);
    m.set_reg(Reg::BP, 0x5555);
    ASSERT_TRUE(run.call("print_number")) << describe(run);
    EXPECT_EQ(m.dos().output, row.text);
    EXPECT_EQ(m.reg(Reg::AX), row.value);
    EXPECT_EQ(m.reg(Reg::CX), 0x1111);
    EXPECT_EQ(m.reg(Reg::DX), 0x2222);
    EXPECT_EQ(m.reg(Reg::SI), 0x3333);
    EXPECT_EQ(m.reg(Reg::DI), 0x4444);
    EXPECT_EQ(m.reg(Reg::BP), 0x5555);
  }
}

TEST(Output, ToColumn48KeepsTheRow) {
  for (int column : {0, 10, 47, 48, 70}) {
    SCOPED_TRACE(column);
    Session run = load_cfgscan("model 0");
    Machine& m = run.m();
    m.screen().set_cursor(0, 7, column);
    m.set_reg(Reg::BX, 0xABCD);
    m.set_reg(Reg::CX, 0x1234);
    ASSERT_TRUE(run.call("to_column_48")) << describe(run);
    EXPECT_EQ(m.screen().cursor(0), std::make_pair(7, 48));
    EXPECT_EQ(m.reg(Reg::BX), 0xABCD);
    EXPECT_EQ(m.reg(Reg::CX), 0x1234);
    EXPECT_TRUE(m.dos().output.empty());
  }
}

TEST(Output, LineEndsCountLines) {
  Session run = load_cfgscan("model 0");
  ASSERT_TRUE(run.call("end_line")) << describe(run);
  ASSERT_TRUE(run.call("end_entry")) << describe(run);
  EXPECT_EQ(run.m().dos().output, "\r\n\r\n\n");
  EXPECT_EQ(run.byte("line_count"), 3);
}

// A model 2 machine with n bus devices, "Device 01" onwards.
std::string with_bus_devices(int n) {
  std::string d = "model 2\n";
  for (int i = 0; i < n; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "option-rom %X zarn \"Device %02d\"\n", 0xC800 + 0x80 * i, i + 1);
    d += line;
  }
  return d;
}

std::vector<std::string> device_lines(int first, int last) {
  std::vector<std::string> lines;
  for (int i = first; i <= last; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "    Device %02d", i);
    lines.push_back(line);
  }
  return lines;
}

TEST(Paging, PromptsAtTwentyLinesAndDiscardsEarlyKeys) {
  // Two Returns typed before the first prompt, an "x" and Return at it;
  // one more Return typed early, and the last at the final prompt.
  Session run = run_rom_entries(with_bus_devices(20) +
                        "type-ahead \"\\r\\r\"\nkeys \"x\\r\"\ntype-ahead \"\\r\"\nkeys \"\\r\"");
  const Machine& m = run.m();
  ASSERT_TRUE(run.ended) << describe(run);
  std::vector<std::string> first = {"Your present configuration is:", "", "Active External Bus Device(s):"};
  std::vector<std::string> devices = device_lines(1, 17);
  first.insert(first.end(), devices.begin(), devices.end());
  // line_count reaches 20 with the 18th device: the prompt takes the place
  // of its line start, and the device continues on a fresh screen.
  first.back() += "Press return to continue.";
  std::vector<std::string> second = {""};
  devices = device_lines(18, 20);
  second.insert(second.end(), devices.begin(), devices.end());
  second.insert(second.end(), {"", "Application ROMs ............... Not Present", "",
                               "Scanning complete - Press return to exit."});
  ASSERT_EQ(m.prompt_pages().size(), 2u) << describe(run);
  EXPECT_EQ(m.prompt_pages()[0], page(first));
  EXPECT_EQ(m.prompt_pages()[1], page(second));
  EXPECT_EQ(m.keyboard().keys_left(), 0u);
  size_t reads = 0;
  for (const auto& c : m.service_log()) reads += c.interrupt == 0x21 && (c.ax >> 8) == 0x07;
  EXPECT_GE(reads, 3u) << "the x and both Returns at the prompts were read";
}

TEST(Paging, FinalPromptNeedsNoPageOfItsOwn) {
  // Five devices leave line_count at 9; the ROM table of 8 sockets and two
  // heading lines still fits (19), and leaves line_count at 21.
  Session run = run_rom_entries(with_bus_devices(5) + "rom 3 size=32 name=\"One\"\nkeys \"\\r\"");
  const Machine& m = run.m();
  ASSERT_TRUE(run.ended) << describe(run);
  ASSERT_EQ(m.prompt_pages().size(), 1u) << describe(run);
  EXPECT_EQ(run.byte("line_count"), 21);
  const std::string& shown = m.prompt_pages()[0];
  EXPECT_EQ(shown.find("Press return to continue."), std::string::npos) << shown;
  EXPECT_EQ(shown.rfind("Scanning complete - Press return to exit."), shown.size() - 41);
  EXPECT_EQ(shown.rfind("Your present configuration is:", 0), 0u);
}

}  // namespace
}  // namespace cfgtest
