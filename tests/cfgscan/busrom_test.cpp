// SPDX-License-Identifier: MIT
// cfgscan's external bus device entry, the ROM slot service and the
// application ROM table.

#include <gtest/gtest.h>

#include <cstdio>

#include "Cfgscan.h"

namespace cfgtest {
namespace {

using cfgsim::Machine;
using cfgsim::Reg;
using cfgsim::RomSockets;

const std::string kHeading = "Your present configuration is:";
const std::string kNoBus = "Active External Bus Device(s) .... None Found";
const std::string kNoRoms = "Application ROMs ............... Not Present";
const std::string kDone = "Scanning complete - Press return to exit.";
const std::string kColumns = "  Slot     Name            Type    Bootable Checksum  Size   Package";

// The only page of a run, which must have ended well.
std::string only_page(const Session& run) {
  // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. A run
  // without a page therefore goes on to return "", and the caller's comparison fails too.
  EXPECT_TRUE(run.ended) << describe(run);
  EXPECT_EQ(run.m().prompt_pages().size(), 1u) << describe(run);
  return run.m().prompt_pages().empty() ? "" : run.m().prompt_pages()[0];
}

// A report of a model 0 to 2 machine without bus devices: the lines of the
// application ROM entry, then the end.
std::string with_rom_entry(const std::vector<std::string>& entry) {
  // The blank line after the entry is added here, so a table entry that ends with its own ""
  // yields two blank lines before the end.
  std::vector<std::string> lines = {kHeading, "", kNoBus, ""};
  lines.insert(lines.end(), entry.begin(), entry.end());
  lines.insert(lines.end(), {"", kDone});
  return page(lines);
}

// HERE in a row stores that row's own line, so a failure in the shared loop points at the row and
// not at the loop.
struct BusRow {
  Where where;
  std::string description;
  std::vector<std::string> entry;   // empty: no entry at all
};

// The rows fix these rules: segments C800 and F400 are listed, C000 and F480 are not; devices
// appear in address order, whatever their order in the description; a length of 4 shows three
// characters of "Cut here", and a length of 1 leaves an empty name but still a line; models 3 to 6
// have no bus entry even with an option ROM present.
TEST(BusDevices, ListsOptionRomsOnTheBus) {
  const BusRow rows[] = {
      {HERE, "model 0", {kNoBus}},
      {HERE, "model 1\noption-rom C000 zarn \"Video\"", {kNoBus}},            // below the range
      {HERE, "model 2\noption-rom F480 zarn \"Too high\"", {kNoBus}},         // above it
      {HERE, "model 0\noption-rom C800 zarn \"Zarn Modem 2400\"",
       {"Active External Bus Device(s):", "    Zarn Modem 2400"}},
      {HERE, "model 0\noption-rom D000 other\noption-rom C800 zarn \"Zarn Modem 2400\"",
       {"Active External Bus Device(s):", "    Zarn Modem 2400", "    Attached non-Zarn peripheral"}},
      {HERE, "model 2\noption-rom F400 zarn \"Last\"\noption-rom C880 zarn \"First\"",
       {"Active External Bus Device(s):", "    First", "    Last"}},
      {HERE, "model 1\noption-rom E000 zarn \"Long name of 40 characters, no more.....\"",
       {"Active External Bus Device(s):", "    Long name of 40 characters, no more....."}},
      {HERE, "model 0\noption-rom E000 zarn \"Cut here\" length=4", {"Active External Bus Device(s):", "    Cut"}},
      {HERE, "model 0\noption-rom E000 zarn \"None\" length=1", {"Active External Bus Device(s):", ""}},
      {HERE, "model 3\noption-rom C800 zarn \"Not asked\"", {}},
      {HERE, "model 4\noption-rom C800 other", {}},
      {HERE, "model 5\noption-rom C800 zarn \"Not asked\"", {}},
      {HERE, "model 6\noption-rom C800 zarn \"Not asked\"", {}},
  };
  for (const BusRow& row : rows) {
    testing::ScopedTrace trace(row.where.file, row.where.line, row.description);
    Session run = run_rom_entries(row.description + "\nkeys \"\\r\"");
    std::vector<std::string> lines = {kHeading, ""};
    // An empty entry adds no blank line either: the ROM line then follows the heading directly.
    if (!row.entry.empty()) {
      lines.insert(lines.end(), row.entry.begin(), row.entry.end());
      lines.push_back("");
    }
    lines.insert(lines.end(), {kNoRoms, "", kDone});
    EXPECT_EQ(only_page(run), page(lines));
    // Every device counts one line: heading 2, the entry, ROMs 2.
    int devices = row.entry.empty() ? 0 : int(row.entry.size()) - 1;
    // The entry's title line is not a device, hence the minus 1 above. Two devices make an entry
    // of 3 lines and a blank: 2 + 4 + 2 = 8, which is 6 + 2. A lone "None Found" line gives 0
    // devices and 6; no entry leaves 4.
    EXPECT_EQ(run.byte("line_count"), row.entry.empty() ? 4 : 6 + devices);
  }
}

TEST(AppRoms, OneChipRomsGetTheirSocketInEveryQuarter) {
  Session run = run_rom_entries(
      "model 0\n"
      "rom 2 size=32 type=47 boot=1 name=\"Lumivant Desk\"\n"
      "rom 5 size=64 type=01 short=\"DOS ROM\"\n"
      "keys \"\\r\"");
  Machine& m = run.m();
  uint16_t desk = byte_sum(m.rom_sockets().chip(2)), dos = byte_sum(m.rom_sockets().chip(5));
  // The literals show whether the simulated chips hold the expected bytes; if these checks fail,
  // the checksums in the page below differ for the same reason.
  EXPECT_EQ(hex4(desk), "DF11");
  EXPECT_EQ(hex4(dos), "7D46");
  EXPECT_EQ(only_page(run), with_rom_entry({
                                "Application ROMs:",
                                kColumns,
                                "   1",
                                "   2",
                                "   3  Lumivant Desk      Lumivant    Yes      DF11     32K",
                                "   4",
                                "   5",
                                "   6  DOS ROM            MS-DOS       No      7D46     64K",
                                "   7",
                                "   8",
                                "",
                            }));

  // The work area the program's own scan built.
  const uint32_t area = cfgsim::linear(run.segment("work"), 0);
  const cfgsim::Memory& mem = m.memory();
  EXPECT_EQ(mem.text(area, 2), "BR");
  EXPECT_EQ(mem.byte(area + 2), 2);                     // ROM count
  EXPECT_EQ(mem.byte(area + 4), 2);                     // ROM list
  EXPECT_EQ(mem.byte(area + 5), 5);
  // Socket records are 8 bytes long and start at offset 12, so socket 2 is at 28 and socket 5 at
  // 52.
  const uint32_t socket2 = area + 12 + 8 * 2, socket5 = area + 12 + 8 * 5;
  EXPECT_EQ(mem.byte(socket2), 1);
  EXPECT_EQ(mem.byte(socket2 + 1), 0x80) << "32 KB: write 01h to port 403h";
  // One hex digit for each quarter of the window, naming the socket it shows; a one-chip ROM has
  // its own socket in all four.
  EXPECT_EQ(mem.word(socket2 + 4), 0x2222);
  EXPECT_EQ(mem.byte(socket2 + 6), 0x47);
  EXPECT_EQ(mem.byte(socket2 + 7), 32);
  EXPECT_EQ(mem.byte(socket5 + 1), 0x00) << "64 KB: no flag";
  EXPECT_EQ(mem.word(socket5 + 4), 0x5555);
  for (int s : {0, 1, 3, 4, 6, 7}) EXPECT_EQ(mem.byte(area + 12 + 8u * s), 0) << "socket " << s;

  // Each selection: window on, the flag, the four quarters in order.
  std::vector<std::vector<uint8_t>> selections;
  const auto& log = m.port_log();
  for (size_t i = 0; i + 5 < log.size(); ++i)
    if (log[i].write && log[i].port == 0x405 && log[i].value == 1 && log[i + 1].port == 0x403) {
      // Keeps the flag and the four socket numbers; the write to 405h is the match itself. The
      // loop bound leaves room for reading up to i + 5.
      std::vector<uint8_t> s;
      for (size_t j = 1; j <= 5; ++j) s.push_back(log[i + j].value);
      EXPECT_EQ(log[i + 2].port, 0x440);
      EXPECT_EQ(log[i + 5].port, 0x443);
      selections.push_back(s);
    }
  // Eight sockets, two ROMs tried at each.
  ASSERT_EQ(selections.size(), 16u);
  // Both ROMs are tried at the first socket before the next one: ROM 2 with flag 1 for 32 KB, then
  // ROM 5 with flag 0 for 64 KB.
  EXPECT_EQ(selections[0], (std::vector<uint8_t>{1, 2, 2, 2, 2}));
  EXPECT_EQ(selections[1], (std::vector<uint8_t>{0, 5, 5, 5, 5}));
  EXPECT_FALSE(m.rom_sockets().window_on());
}

// The Office Suite has part 1 in socket 5, part 2 in socket 6 and part 3 in socket 0, where its
// header chip is. The table keeps socket order, so part 3 comes first. Packages are numbered as
// they appear: Office Suite 1, Atlas disk 2. ROMs outside a set leave that column empty.
TEST(AppRoms, SeveralChipRomsAndSetsAreNumberedAsPackages) {
  Session run = run_rom_entries(
      "model 0\n"
      "option-rom C800 zarn \"Zarn Modem 2400\"\n"
      "rom 2 size=32 type=47 boot=1 name=\"Lumivant Desk\"\n"
      "rom 3 size=64 type=01 short=\"DOS ROM\"\n"
      "rom 0 size=96 chips=-,5,6 type=47 name=\"Office Suite\"\n"   // header chip in quarter 3
      "rom 7 size=32 type=33 parts=3 part=2 name=\"Atlas disk\"\n"
      "keys \"\\r\"");
  const RomSockets& s = run.m().rom_sockets();
  // Checksums of whole chips, summed here.
  EXPECT_EQ(hex4(byte_sum(s.chip(0))), "6F6E");
  EXPECT_EQ(hex4(byte_sum(s.chip(5))), "46D9");
  EXPECT_EQ(hex4(byte_sum(s.chip(6))), "C5BB");
  EXPECT_EQ(hex4(byte_sum(s.chip(2))), "DF11");
  EXPECT_EQ(hex4(byte_sum(s.chip(3))), "EEFE");
  EXPECT_EQ(hex4(byte_sum(s.chip(7))), "F66F");
  EXPECT_EQ(only_page(run), page({
                                kHeading,
                                "",
                                "Active External Bus Device(s):",
                                "    Zarn Modem 2400",
                                "",
                                "Application ROMs:",
                                kColumns,
                                "   1  Office Suite       Lumivant     No      6F6E     32K      1 (3 of 3)",
                                "   2",
                                "   3  Lumivant Desk      Lumivant    Yes      DF11     32K",
                                "   4  DOS ROM            MS-DOS       No      EEFE     64K",
                                "   5",
                                "   6  Office Suite       Lumivant     No      46D9     32K      1 (1 of 3)",
                                "   7  Office Suite       Lumivant     No      C5BB     32K      1 (2 of 3)",
                                "   8  Atlas disk         Unknown      No      F66F     32K      2 (2 of 3)",
                                "",
                                "",
                                kDone,
                            }));
  // Quarter 0 has no chip; quarter 1 shows socket 5, 2 socket 6, 3 socket 0.
  uint32_t office = cfgsim::linear(run.segment("work"), 12 + 8 * 0);
  // Read from the right, the digits are quarters 0 to 3: 0, 5, 6, 0. The empty quarter 0 reads 0
  // just as quarter 3 does for socket 0, so a 0 digit alone does not tell the two apart.
  EXPECT_EQ(run.m().memory().word(office + 4), 0x0650);
  EXPECT_EQ(run.m().memory().byte(office + 1), 0x80);
}

// The description gives the number of parts but no part number, and the table must still show one:
// socket 4 holds part 2 of 2.
TEST(AppRoms, APartOfASetWithoutItsNumberIsNumberedFromTheWindow) {
  Session run = run_rom_entries("model 0\nrom 4 size=32 parts=2 name=\"Half\"\nkeys \"\\r\"");
  std::string sum = hex4(byte_sum(run.m().rom_sockets().chip(4)));
  EXPECT_EQ(only_page(run), with_rom_entry({"Application ROMs:", kColumns, "   1", "   2", "   3", "   4",
                                            "   5  Half               Lumivant     No      " + sum +
                                                "     32K      1 (2 of 2)",
                                            "   6", "   7", "   8", ""}));
}

// The changed header bytes make a ROM drop out as a whole: sockets 0, 5 and 6 stay empty in the
// table although their chips are in place. The valid ROM in socket 3 keeps its row.
TEST(AppRoms, AChipWhoseSumMatchesNoSocketMakesTheRomInvalid) {
  Session run = run_rom_entries(
      "model 0\n"
      "rom 3 size=32 name=\"Valid\"\n"
      "rom 0 size=96 chips=-,5,6 name=\"Broken\" header.88=01 header.89=00\n"
      "keys \"\\r\"");
  std::string sum = hex4(byte_sum(run.m().rom_sockets().chip(3)));
  EXPECT_EQ(only_page(run), with_rom_entry({"Application ROMs:", kColumns, "   1", "   2", "   3",
                                            "   4  Valid              Lumivant     No      " + sum + "     32K",
                                            "   5", "   6", "   7", "   8", ""}));
  // The count at offset 2 of the work area leaves the invalid ROM out too: 1, not 2.
  EXPECT_EQ(run.m().memory().byte(cfgsim::linear(run.segment("work"), 2)), 1);

  Session alone = run_rom_entries("model 0\nrom 0 size=96 chips=-,5,6 header.88=01\nkeys \"\\r\"");
  EXPECT_EQ(only_page(alone), with_rom_entry({kNoRoms}));
}

// The long name is tried first, then the short one, then "Unnamed ROM" is shown. A name of spaces
// counts as missing, and one bad character rejects the whole name: 80h and 1Fh are refused, 7Fh is
// accepted. Eighteen characters fill the column without being cut.
TEST(AppRoms, NamesFallBackToTheShortNameThenUnnamed) {
  Session run = run_rom_entries(
      "model 0\n"
      "rom 0 size=32 name=\"                  \" short=\"SHORTNAME\"\n"
      "rom 1 size=32 name=\"   \" short=\"         \"\n"
      "rom 2 size=32 name=\"Bad\\x80Name\" short=\"Fallback\"\n"
      "rom 3 size=32 name=\"Exactly18CharsLong\"\n"
      "rom 4 size=32 short=\"Sh\\x1Fort\"\n"
      "rom 5 size=32 name=\"\\x7F\"\n"
      "keys \"\\r\"");
  const RomSockets& s = run.m().rom_sockets();
  auto row = [&](int socket, const std::string& name) {
    char slot[8];
    std::snprintf(slot, sizeof slot, "%4d  ", socket + 1);
    // name must have at most 18 characters: the subtraction is unsigned and would wrap to a huge
    // count beyond that.
    std::string padded = name + std::string(18 - name.size(), ' ');
    return slot + padded + " Lumivant     No      " + hex4(byte_sum(s.chip(socket))) + "     32K";
  };
  EXPECT_EQ(only_page(run), with_rom_entry({"Application ROMs:", kColumns, row(0, "SHORTNAME"),
                                            row(1, "Unnamed ROM"), row(2, "Fallback"),
                                            row(3, "Exactly18CharsLong"), row(4, "Unnamed ROM"),
                                            row(5, "\x7F"), "   7", "   8", ""}));
}

// On this model the ROM in socket 1 gets no row, and the slot number is the socket less 3: socket
// 5 is slot 2.
TEST(AppRoms, ModelOneShowsSocketsFourToSevenAsSlotsOneToFour) {
  Session run = run_rom_entries(
      "model 1\nrom 1 size=32 name=\"Hidden\"\nrom 5 size=32 type=02 name=\"Shown\"\nkeys \"\\r\"");
  std::string sum = hex4(byte_sum(run.m().rom_sockets().chip(5)));
  EXPECT_EQ(only_page(run), with_rom_entry({"Application ROMs:", kColumns, "   1",
                                            "   2  Shown              Unknown      No      " + sum + "     32K",
                                            "   3", "   4", ""}));
}

TEST(AppRoms, SocketsOfOneSlotShareItsNumber) {
  // The BIOS service of a model 5 machine with two sockets to a slot: an
  // empty socket that starts a slot keeps a line with its number, one that
  // continues a slot leaves none. Its mapping_word has the lower 64 KB in
  // the low byte.
  Session run = run_rom_entries(
      "model 5\n"
      "slot-bios on sockets=8 slots=4\n"
      "rom 0 size=64 name=\"Base Apps\"\n"
      "rom 3 size=32 short=\"Games\"\n"
      "rom 4 size=128 chips=6 type=01 boot=1 name=\"Big Suite\"\n"
      "keys \"\\r\"");
  const RomSockets& s = run.m().rom_sockets();
  EXPECT_EQ(hex4(byte_sum(s.chip(0))), "8E1F");
  EXPECT_EQ(hex4(byte_sum(s.chip(3))), "3D70");
  EXPECT_EQ(hex4(byte_sum(s.chip(4))), "ACBA");
  EXPECT_EQ(hex4(byte_sum(s.chip(6))), "1B85");
  // Sockets 2 and 3 are slot 2, so the empty socket 2 prints the number and Games in socket 3
  // follows without one. Sockets 1, 5 and 7 are empty and continue a slot, so they leave no line.
  // Model 5 has no bus entry, hence page() and not with_rom_entry().
  EXPECT_EQ(only_page(run), page({
                                kHeading,
                                "",
                                "Application ROMs:",
                                kColumns,
                                "   1  Base Apps          Lumivant     No      8E1F     64K",
                                "   2",
                                "      Games              Lumivant     No      3D70     32K",
                                "   3  Big Suite          MS-DOS      Yes      ACBA     64K      1 (2 of 2)",
                                "   4  Big Suite          MS-DOS      Yes      1B85     64K      1 (1 of 2)",
                                "",
                                "",
                                kDone,
                            }));
  // What the screen held before the next line overwrote it: six spaces and
  // a carriage return for each continuing socket without a row.
  const std::string& out = run.m().dos().output;
  // The page shows the final screen alone, so the raw output is searched: after Base Apps come
  // socket 1's overwritten spaces, then slot 2's number, then Games.
  EXPECT_NE(out.find("8E1F     64K     \r\n      \r   2  \r\n      Games"), std::string::npos);
  EXPECT_NE(out.find("(1 of 2)\r\n      \r\r\n\n"), std::string::npos);
}

TEST(AppRoms, InsufficientMemoryWhenTheProgramReachesTheWindow) {
  const uint16_t stack = Program::get().section_paragraph("stack");
  // Places the program by its stack: the load segment is psp + 10h and the stack lies a fixed
  // number of paragraphs above it, so psp = ss - 10h - stack puts SS at the wanted segment.
  auto at_stack_segment = [&](uint16_t ss, const std::string& model) {
    char text[128];
    std::snprintf(text, sizeof text, "model %s\npsp %X\nrom 1 size=32 name=\"Any\"\nkeys \"\\r\"",
                  model.c_str(), ss - 0x10 - stack);
    Session run = run_rom_entries(text);
    EXPECT_EQ(run.m().reg(Reg::SS), ss);
    return run;
  };
  // The limit is tested on both sides. 7FE0h is 20h paragraphs, 512 bytes, below segment 8000h,
  // which the slot service returns in ES for the window. There the program declines the test; one
  // paragraph lower, at 7FDFh, it runs it.
  Session high = at_stack_segment(0x7FE0, "0");
  EXPECT_EQ(only_page(high), with_rom_entry({"Application ROMs ............... Insufficient memory to test"}));
  for (const auto& p : high.m().port_log()) EXPECT_NE(p.port, 0x405) << "the window was used";

  Session below = at_stack_segment(0x7FDF, "0");
  EXPECT_NE(only_page(below).find("   2  Any "), std::string::npos) << describe(below);

  Session bios = at_stack_segment(0x7FE0, "6");
  EXPECT_NE(only_page(bios).find("   2  Any "), std::string::npos) << "the BIOS service needs no test";
}

TEST(AppRoms, TableStartsOnAFreshScreenWhenItWouldNotFit) {
  // Six bus devices leave line_count at 10: 10 + 8 sockets + 2 is 20.
  std::string d = "model 2\nrom 0 size=32 name=\"Fit\"\nkeys \"\\r\\r\"\n";
  // The devices stand 80h paragraphs, 2 KB, apart from C800h to CA80h, inside the range that is
  // listed. The two returns in the description answer the two prompts.
  for (int i = 0; i < 6; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "option-rom %X zarn \"Device %d\"\n", 0xC800 + 0x80 * i, i + 1);
    d += line;
  }
  Session run = run_rom_entries(d);
  ASSERT_TRUE(run.ended) << describe(run);
  ASSERT_EQ(run.m().prompt_pages().size(), 2u) << describe(run);
  EXPECT_EQ(run.m().prompt_pages()[0], page({kHeading, "", "Active External Bus Device(s):", "    Device 1",
                                             "    Device 2", "    Device 3", "    Device 4", "    Device 5",
                                             "    Device 6", "", "Press return to continue."}));
  std::string sum = hex4(byte_sum(run.m().rom_sockets().chip(0)));
  EXPECT_EQ(run.m().prompt_pages()[1],
            page({"Application ROMs:", kColumns, "   1  Fit                Lumivant     No      " + sum + "     32K",
                  "   2", "   3", "   4", "   5", "   6", "   7", "   8", "", "", kDone}));
}

TEST(AppRoms, NoEntryWhenTheBiosServiceIsMissing) {
  Session run = run_rom_entries("model 6\nslot-bios off\nrom 0 size=32\nkeys \"\\r\"");
  // Without the service the ROM entry is missing altogether, with not even a "Not Present" line;
  // model 6 has no bus entry either, so heading and end remain.
  EXPECT_EQ(only_page(run), page({kHeading, "", kDone}));
}

// One call of the program's own slot service.
struct Slot {
  // Registers as the service left them. The status is in AH, while AL carries a number such as the
  // ROM count after a scan.
  uint16_t ax, bx, cx, dx, es;
  bool carry;
  uint8_t status() const { return uint8_t(ax >> 8); }
};

// Calls slot_service with DS at the work area and checks that SI, DI, BP and DS come back
// unchanged. BX, CX and ES start with known values, so a result the service did not set shows up
// as 1234h, 5678h or 4444h.
Slot slot_call(Session& run, uint16_t ax, uint16_t dx = 0) {
  Machine& m = run.m();
  m.set_reg(Reg::AX, ax);
  m.set_reg(Reg::DX, dx);
  m.set_reg(Reg::BX, 0x1234);
  m.set_reg(Reg::CX, 0x5678);
  m.set_reg(Reg::SI, 0x1111);
  m.set_reg(Reg::DI, 0x2222);
  m.set_reg(Reg::BP, 0x3333);
  m.set_reg(Reg::ES, 0x4444);
  EXPECT_TRUE(run.call("slot_service", run.segment("work"))) << describe(run);
  EXPECT_EQ(m.reg(Reg::SI), 0x1111);
  EXPECT_EQ(m.reg(Reg::DI), 0x2222);
  EXPECT_EQ(m.reg(Reg::BP), 0x3333);
  EXPECT_EQ(m.reg(Reg::DS), run.segment("work"));
  return {m.reg(Reg::AX), m.reg(Reg::BX), m.reg(Reg::CX), m.reg(Reg::DX), m.reg(Reg::ES),
          (m.reg(Reg::FLAGS) & Machine::kCarry) != 0};
}

TEST(SlotService, StatusesOfTheProgramsOwnService) {
  // Loaded but not run, so no scan has been made yet. The order of calls below matters: the
  // refusals are checked before the scan or selection that would lift them.
  Session run = load_cfgscan(
      "model 0\nrom 2 size=32 name=\"First\"\nrom 5 size=64 type=01 word13=BEEF name=\"Second\"");
  Machine& m = run.m();

  // Before a scan only functions 00h and 01h work.
  for (uint16_t f : {0xE402, 0xE403, 0xE404}) {
    Slot r = slot_call(run, f);
    EXPECT_EQ(r.status(), 2) << std::hex << f;
    EXPECT_TRUE(r.carry);
  }
  EXPECT_TRUE(m.port_log().empty()) << "function 04h wrote although it failed";
  Slot query = slot_call(run, 0xE400);
  EXPECT_EQ(query.ax, 0x0008);
  EXPECT_FALSE(query.carry);
  EXPECT_EQ(query.cx & 0xFF, 8);
  EXPECT_EQ(query.bx, 5);
  for (uint16_t f : {0xE405, 0xE4FF}) {
    Slot r = slot_call(run, f);
    EXPECT_EQ(r.status(), 1);
    EXPECT_TRUE(r.carry);
  }

  Slot scan = slot_call(run, 0xE401);
  // Status 0 in AH and two ROMs found in AL. From here on DL numbers them 0 and 1 in socket order,
  // not by socket.
  EXPECT_EQ(scan.ax, 0x0002);
  EXPECT_FALSE(scan.carry);
  EXPECT_FALSE(m.rom_sockets().window_on());

  // After the scan and before a selection there is no current ROM.
  for (auto [f, dl] : {std::pair{0xE403, 0xFF}, {0xE402, 0xFF}, {0xE402, 2}, {0xE403, 2}}) {
    // DL FFh asks for the current ROM, which does not exist until a selection; 2 is past the last
    // ROM number, 1. Both give status 4.
    Slot r = slot_call(run, uint16_t(f), uint16_t(dl));
    EXPECT_EQ(r.status(), 4) << std::hex << f << " DL " << dl;
    EXPECT_TRUE(r.carry);
  }

  size_t before = m.port_log().size();
  Slot select = slot_call(run, 0xE403, 1);
  EXPECT_EQ(select.status(), 0);
  EXPECT_FALSE(select.carry);
  EXPECT_EQ(select.dx & 0xFF, 1);
  ASSERT_EQ(m.port_log().size(), before + 6);
  const uint16_t ports[] = {0x405, 0x403, 0x440, 0x441, 0x442, 0x443};
  // ROM number 1 is the one in socket 5: window on, flag 0 for 64 KB, then socket 5 in all four
  // quarters. The order of the writes is checked as well as their values.
  const uint8_t values[] = {1, 0, 5, 5, 5, 5};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(m.port_log()[before + i].port, ports[i]);
    EXPECT_EQ(m.port_log()[before + i].value, values[i]);
  }
  EXPECT_TRUE(m.rom_sockets().window_on());
  EXPECT_EQ(m.memory().word(0x9FF00), 0xBB66) << "the ROM's header shows at 9FF0h:0000h";

  Slot info = slot_call(run, 0xE402, 0xFF);
  // FFh is accepted now that a ROM is selected. AL is its size in KB, BX the word13 of the
  // description, CX the socket digits by quarter, ES the window's segment.
  EXPECT_EQ(info.status(), 0);
  EXPECT_EQ(info.ax & 0xFF, 64);
  EXPECT_EQ(info.bx, 0xBEEF);
  EXPECT_EQ(info.cx, 0x5555);
  EXPECT_EQ(info.dx, 0x0101);
  EXPECT_EQ(info.es, 0x8000);

  Slot release = slot_call(run, 0xE404);
  EXPECT_EQ(release.status(), 0);
  EXPECT_FALSE(m.rom_sockets().window_on());
  EXPECT_EQ(m.port_log().back().port, 0x405);
  EXPECT_EQ(m.port_log().back().value, 0);
}

TEST(SlotService, ScanWithoutRoms) {
  Session run = load_cfgscan("model 0\nchip 3 size=32");
  Slot scan = slot_call(run, 0xE401);
  // Status 3 with a count of 0, distinct from the status 2 that the calls give before a scan.
  EXPECT_EQ(scan.ax, 0x0300);
  EXPECT_TRUE(scan.carry);
  // Taken after the scan, which may write ports itself; the refused calls must add none, not even
  // function 04h.
  size_t writes = run.m().port_log().size();
  for (uint16_t f : {0xE402, 0xE403, 0xE404}) {
    Slot r = slot_call(run, f, 0);
    EXPECT_EQ(r.status(), 3) << std::hex << f;
    EXPECT_TRUE(r.carry);
  }
  EXPECT_EQ(run.m().port_log().size(), writes);
}

}  // namespace
}  // namespace cfgtest
