// SPDX-License-Identifier: MIT
// cfgscan's probes one entry at a time: the report is cut down to the
// entries a row names, so each row shows exactly the lines of those entries.

#include <gtest/gtest.h>

#include <cstdio>

#include "Cfgscan.h"
#include "machine/ConfigPorts.h"
#include "machine/Ems.h"
#include "machine/Serial.h"

namespace cfgtest {
namespace {

using cfgsim::Machine;

// The last line of a finished run's page. entry_lines checks it and drops it, so the tables below
// leave it out of their rows.
const std::string kDone = "Scanning complete - Press return to exit.";

// One case of a table: a machine to build and the report text it must give. The rows are brace
// lists, so the values in them follow the order of these fields.
struct EntryRow {
  // The row's own place in the source, filled in by HERE. check_rows gives it to the trace, so a
  // failure points at the row and not at the shared loop.
  Where where;
  // The machine's settings, one to a line. check_rows puts a newline and its own speed and keys
  // lines after them, so a row ends without a newline.
  std::string description;
  std::vector<std::string> lines;   // the entries' lines; empty: no entry
};

// Runs the entries and returns the only page, less the final prompt.
std::vector<std::string> entry_lines(Session& run) {
  // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function that returns
  // a vector cannot do. Control goes on after a failure, so the page count has to be tested again
  // below.
  EXPECT_TRUE(run.ended) << describe(run);
  EXPECT_EQ(run.m().prompt_pages().size(), 1u) << describe(run);
  // Without this return, page 0 of a run that showed no page would be read past the end. The empty
  // result equals a row that expects no entry, but the check above has by then failed the test.
  if (run.m().prompt_pages().size() != 1) return {};
  std::vector<std::string> rows;
  std::string all = run.m().prompt_pages()[0], line;
  // The added newline closes the last line, which would otherwise stay in `line` and be lost. It
  // also gives even an empty page one row, so rows.back() below has an element to look at.
  for (char c : all + "\n") {
    if (c != '\n') { line += c; continue; }
    rows.push_back(line);
    line.clear();
  }
  EXPECT_EQ(rows.back(), kDone);
  // The prompt has to go first, because the blank lines after the last entry stand in front of it.
  // Blank lines between two entries stay, and the tables write them as "".
  rows.pop_back();
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// Runs a new machine for each row, so nothing carries over from one row to the next. All rows of a
// table ask for the same entries, and a wrong result is an EXPECT failure, so the rows after it
// still run.
void check_rows(const std::vector<std::string>& entries, const std::vector<EntryRow>& rows) {
  for (const EntryRow& row : rows) {
    // The SCOPED_TRACE macro would record this line for every row. Building the object directly
    // lets it carry the row's file and line instead.
    testing::ScopedTrace trace(row.where.file, row.where.line, row.description);
    // At the rate of the slowest model the start-up probes' timed waits
    // take fewer instructions on models 5 and 6.
    Session run = run_cfgscan_entries(row.description + "\nspeed 18000\nkeys auto", entries);
    EXPECT_EQ(entry_lines(run), row.lines);
  }
}

// Sizes up to 640K are shown as a nominal size: 100 gives 128K, 500 gives 512K and 639 gives 640K.
// 704 lies above them and is shown as it is.
TEST(Memory, ConventionalMemoryIsANominalSizeOrTheExactFigure) {
  // The free figure is the shown total less the segment of the environment: 2000h paragraphs of 16
  // bytes are 128K, and 640K - 128K = 512K. It does not follow the PSP, since 1100h is 68K and
  // would leave 572K, not 576K. Rows without an env line lose 64K.
  check_rows({"report_conventional"},
             {
                 {HERE, "model 0\nmemory 100", {"Conventional RAM ............... 128K total     64K free"}},
                 {HERE, "model 0\nmemory 256", {"Conventional RAM ............... 256K total     192K free"}},
                 {HERE, "model 0\nmemory 384", {"Conventional RAM ............... 384K total     320K free"}},
                 {HERE, "model 0\nmemory 500", {"Conventional RAM ............... 512K total     448K free"}},
                 {HERE, "model 0\nmemory 639", {"Conventional RAM ............... 640K total     576K free"}},
                 {HERE, "model 0\nmemory 704", {"Conventional RAM ............... 704K total     640K free"}},
                 {HERE, "model 0\nenv 1000\npsp 1100", {"Conventional RAM ............... 640K total     576K free"}},
                 {HERE, "model 0\nenv 2000\npsp 2010", {"Conventional RAM ............... 640K total     512K free"}},
                 {HERE, "model 0\nenv 0400", {"Conventional RAM ............... 640K total     624K free"}},
             });
}

// The sources are tried in the order of the test's name: a driver that answers wins, then the BIOS
// figure, then the test of the board. Hence model 5 with both a BIOS figure of 2048 and a board of
// 5 pages shows 2048K, not 80K. A BIOS or board figure comes with 0K free.
TEST(Memory, ExpandedMemoryFromTheDriverTheBiosOrTheBoard) {
  const std::string conv = "Conventional RAM ............... 640K total     576K free";
  // A page is 16K, so 64 pages are 1024K and 10 free ones 160K. Backfilled pages that lie inside
  // conventional memory come off the total: 24 x 16K = 384K leaves 640K. With 512K of memory only
  // the 16 pages from 4000h up to 8000h count, and 1024K - 256K = 768K. The free figure is not
  // corrected.
  check_rows({"report_conventional", "probe_ems"},
             {
                 {HERE, "model 0", {conv}},
                 // Version 3.2: no correction, and function 5800h is not asked.
                 {HERE, "model 0\nems-driver 3.2 pages=64 free=10 backfill=8",
                  {conv, "", "EMS Memory ..................... 1024K total    160K free"}},
                 {HERE, "model 0\nems-driver 4.0 pages=64 free=10",
                  {conv, "", "EMS Memory ..................... 1024K total    160K free"}},
                 // 24 pages from 4000h to 9C00h back conventional memory.
                 {HERE, "model 0\nems-driver 4.0 pages=64 free=10 backfill=24",
                  {conv, "", "EMS Memory ..................... 640K total     160K free"}},
                 {HERE, "model 0\nmemory 512\nems-driver 4.0 pages=64 free=10 backfill=24",
                  {"Conventional RAM ............... 512K total     448K free", "",
                   "EMS Memory ..................... 768K total     160K free"}},
                 // A call that fails leaves the first counts.
                 {HERE, "model 0\nems-driver 4.0 pages=64 free=10 backfill=24 fail=46",
                  {conv, "", "EMS Memory ..................... 1024K total    160K free"}},
                 {HERE, "model 0\nems-driver 4.0 pages=64 free=10 backfill=24 fail=5800",
                  {conv, "", "EMS Memory ..................... 1024K total    160K free"}},
                 // The driver's first count failing sends the probe on to the BIOS.
                 {HERE, "model 0\nems-driver 4.0 pages=64 free=10 fail=42\nbios-ems 256",
                  {conv, "", "EMS Memory ..................... 256K total     0K free"}},
                 {HERE, "model 5\nbios-ems 2048\nems-board pages=5",
                  {conv, "", "EMS Memory ..................... 2048K total    0K free"}},
                 {HERE, "model 0\nems-board pages=0", {conv}},
                 {HERE, "model 0\nems-board pages=5",
                  {conv, "", "EMS Memory ..................... 80K total      0K free"}},
                 {HERE, "model 2\nems-board pages=127 register=03",
                  {conv, "", "EMS Memory ..................... 2032K total    0K free"}},
                 // Every page number holds its mark: all 128 pages are there.
                 {HERE, "model 0\nems-board pages=128",
                  {conv, "", "EMS Memory ..................... 2048K total    0K free"}},
             });
}

// The board test writes marks into the expanded pages to count them. It runs on a live machine, so
// this test looks at what is left afterwards: the page register and the first word of each page's
// known pattern.
TEST(Memory, BoardTestPutsBackThePagesAndTheRegister) {
  // No page, some pages and all 128. The full board matters because there the count ends by
  // running out of page numbers and not at a missing page.
  for (int pages : {0, 5, 128}) {
    SCOPED_TRACE(pages);
    // The register starts at a value other than zero, so a program that merely cleared it at the
    // end would fail the check for 81h.
    Session run = run_cfgscan_entries("model 0\nems-board pages=" + std::to_string(pages) + " register=81\nkeys auto",
                                      {"report_conventional", "probe_ems"});
    ASSERT_TRUE(run.ended) << describe(run);
    // The cast gives null for an empty port as well as for a device of another kind, so the one
    // check after it covers both.
    auto* board = dynamic_cast<cfgsim::EmsBoard*>(run.m().device_at(0x258));
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->page_register(), 0x81);
    for (int p = 0; p < pages; ++p) {
      // The pattern differs from page to page, so a page put back in the wrong place shows: 7 is
      // odd, and p * 7 modulo 256 repeats only after 256 pages. Page 5 has 23h and 30h and reads
      // as 3023h. Page 35 wraps: 245 is F5h, 245 + 13 is 02h in 8 bits, and the word is 02F5h.
      uint8_t low = uint8_t(p * 7);
      EXPECT_EQ(board->page_word(p), uint16_t(low | uint8_t(low + 13) << 8)) << "page " << p;
    }
    // Without a board the window is the open bus: it kept no mark.
    if (pages == 0) {
      EXPECT_EQ(run.m().memory().word(0xE0000), 0xFFFF);
    }
  }
}

// The total is the extended memory less the expanded memory and less any conventional memory above
// 640K: 1024K - 256K = 768K, and with 704K conventional 1024K - 64K = 960K. A result of zero or
// below drops the entry, as in 300K - 64K - 256K = -20K. The free figure is shown as given.
TEST(Memory, ExtendedMemoryLessWhatExpandedMemoryTakes) {
  const std::string conv = "Conventional RAM ............... 640K total     576K free";
  // probe_ems is in the list because its result is part of the subtraction. Models below 5 show no
  // extended memory, even when the description gives some.
  check_rows({"report_conventional", "probe_ems", "report_extended"},
             {
                 {HERE, "model 5\nextended 1024 free=512",
                  {conv, "", "Extended Memory ................ 1024K total    512K free"}},
                 {HERE, "model 6\nextended 1024 free=512\nbios-ems 256",
                  {conv, "", "EMS Memory ..................... 256K total     0K free", "",
                   "Extended Memory ................ 768K total     512K free"}},
                 // 704K conventional memory: 64K of it comes from extended memory.
                 {HERE, "model 5\nmemory 704\nextended 1024 free=300",
                  {"Conventional RAM ............... 704K total     640K free", "",
                   "Extended Memory ................ 960K total     300K free"}},
                 {HERE, "model 5\nextended 0 free=512", {conv}},
                 {HERE, "model 5\nextended 256\nbios-ems 256",
                  {conv, "", "EMS Memory ..................... 256K total     0K free"}},
                 // More expanded memory than the extended total: nothing left to show.
                 {HERE, "model 5\nextended 256\nbios-ems 384",
                  {conv, "", "EMS Memory ..................... 384K total     0K free"}},
                 {HERE, "model 6\nmemory 704\nextended 300\nbios-ems 256",
                  {"Conventional RAM ............... 704K total     640K free", "",
                   "EMS Memory ..................... 256K total     0K free"}},
                 {HERE, "model 4\nextended 1024 free=512", {conv}},
                 {HERE, "model 5", {conv}},
             });
}

// The coprocessor's name follows the processor's: 8087, 80287 or 80387. Model 3 is the exception,
// with no coprocessor entry whether one is fitted or not, so the table has both cases.
TEST(Processor, ProcessorAndCoprocessorOfEachModel) {
  check_rows({"report_processor", "report_coprocessor"},
             {
                 {HERE, "model 0\ncoprocessor",
                  {"Processor ...................... 8086", "", "8087 ........................... Installed"}},
                 {HERE, "model 2",
                  {"Processor ...................... 8086", "", "8087 ........................... Not Installed"}},
                 {HERE, "model 3\ncoprocessor", {"Processor ...................... 8086"}},
                 {HERE, "model 3", {"Processor ...................... 8086"}},
                 {HERE, "model 5\ncoprocessor",
                  {"Processor ...................... 80286", "", "80287 .......................... Installed"}},
                 {HERE, "model 6",
                  {"Processor ...................... 80386", "", "80387 .......................... Not Installed"}},
             });
}

// Detection rests on a store that does not happen: the program puts 0 in fpu_control, has the
// coprocessor store its control word there and looks whether the 0 is still in place.
TEST(Processor, AnAbsentCoprocessorStoresNothing) {
  Session absent = load_cfgscan("model 0\nkeys auto");
  // Filled before the call with a value that is neither 0 nor a control word. A 0 afterwards must
  // then come from the program and cannot be what the loaded image held.
  absent.m().memory().set_word(absent.address("fpu_control"), 0xBEEF);
  ASSERT_TRUE(absent.call("report_coprocessor")) << describe(absent);
  // This is the raw DOS output with its carriage return, which the page text compared in the
  // tables does not have.
  EXPECT_EQ(absent.m().dos().output, "8087 ........................... Not Installed\r\n\n");
  EXPECT_EQ(absent.word("fpu_control"), 0x0000) << "the program's own 0 stays";
  EXPECT_EQ(absent.m().coprocessor_stores_undone(), 1);
  // The counterpart with a coprocessor: its control word has replaced the 0.
  Session fitted = run_cfgscan_entries("model 0\ncoprocessor\nkeys auto", {"report_coprocessor"});
  ASSERT_TRUE(fitted.ended) << describe(fitted);
  EXPECT_EQ(fitted.word("fpu_control"), 0x037F);
}

// A row without a bios-date line shows the machine's default, 09/14/88. The colour map method is
// counted from 1, so color-map 0 is Method 1 and color-map 4 is Method 5; without a color-map line
// there is no entry.
TEST(RomDates, BiosDateVideoCartridgeAndColourMap) {
  check_rows({"report_bios_date", "report_video_cartridge", "report_colour_map"},
             {
                 {HERE, "model 0\nbios-date \"12/01/87\"", {"ROM BIOS Date .................. 12/01/87"}},
                 {HERE, "model 0\ncartridge \"05/02/89\"",
                  {"ROM BIOS Date .................. 09/14/88", "", "Zarn VGA cartridge BIOS Date ... 05/02/89"}},
                 // A marker at an odd offset is not found.
                 {HERE, "model 0\ncartridge \"05/02/89\" offset=0101", {"ROM BIOS Date .................. 09/14/88"}},
                 // A marker with another text is passed over; the next one counts.
                 {HERE,
                  "model 0\ncartridge \"01/01/80\" offset=0040 text=\"Zarn Systems Corporatio. \"\n"
                  "cartridge \"11/30/90\" offset=7FF0",
                  {"ROM BIOS Date .................. 09/14/88", "", "Zarn VGA cartridge BIOS Date ... 11/30/90"}},
                 {HERE, "model 0\ncolor-map 0",
                  {"ROM BIOS Date .................. 09/14/88", "", "Color Map ...................... Method 1"}},
                 {HERE, "model 5\ncolor-map 4",
                  {"ROM BIOS Date .................. 09/14/88", "", "Color Map ...................... Method 5"}},
             });
  // No option ROM mark at C000h: the markers behind it are not looked at.
  Session run = load_cfgscan("model 0\ncartridge \"05/02/89\"\nkeys auto");
  // The mark is overwritten after loading, so the cartridge's date marker is still in memory.
  // Empty output then shows that the missing mark alone stops the search. C0000h is the linear
  // address of segment C000h.
  run.m().memory().set_word(0xC0000, 0xFFFF);
  ASSERT_TRUE(run.call("report_video_cartridge")) << describe(run);
  EXPECT_EQ(run.m().dos().output, "");
}

// Model 0 reports a version digit and models 5 and 6 a firmware date. A version above 9 or a
// failed exchange is shown as 0, while a date that cannot be read, or is 0, drops the entry.
TEST(Keyboard, VersionAndFirmwareDate) {
  // The date word holds the day in bits 0-4, the month in bits 5-8 and the years since 1980 above
  // them. 126Fh gives day 15, month 3 and 9 years: 3/15/89. 2821h gives 20 years, which is 100 and
  // shows as 0, without a leading zero.
  check_rows({"report_keyboard"},
             {
                 {HERE, "model 0\nkeyboard-rom 07", {"Keyboard ROM ................... Version 7"}},
                 {HERE, "model 0\nkeyboard-rom 0C", {"Keyboard ROM ................... Version 0"}},
                 {HERE, "model 0\nkeyboard-rom 09", {"Keyboard ROM ................... Version 9"}},
                 {HERE, "model 0\nkeyboard-rom silent", {"Keyboard ROM ................... Version 0"}},
                 // The handshake never comes, or never ends: the waits are bounded.
                 {HERE, "model 0\nkeyboard-rom 05 handshake=low", {"Keyboard ROM ................... Version 0"}},
                 {HERE, "model 0\nkeyboard-rom 05 handshake=high", {"Keyboard ROM ................... Version 0"}},
                 {HERE, "model 1\nkeyboard-rom 05", {}},
                 {HERE, "model 5\nkeyboard-date 126F", {"Keyboard Firmware Date ......... 3/15/89"}},
                 {HERE, "model 6\nkeyboard-date 2821", {"Keyboard Firmware Date ......... 1/1/0"}},
                 {HERE, "model 6\nkeyboard-date 1D9E", {"Keyboard Firmware Date ......... 12/30/94"}},
                 {HERE, "model 5\nkeyboard-date silent", {}},
                 {HERE, "model 6\nkeyboard-date busy", {}},
                 {HERE, "model 5\nkeyboard-date 0000", {}},
             });
}

// The exchange must write the same ports in the same order whether the handshake works, never
// comes or never ends. A path that gave up early could otherwise leave a port in its changed
// state.
TEST(Keyboard, MicrocontrollerExchangePutsThePortsBack) {
  // The list holds plain C strings. The loop variable is a std::string so that the + and == below
  // work on text and not on pointers.
  for (const std::string handshake : {"ok", "low", "high"}) {
    SCOPED_TRACE(handshake);
    // With no entry named, the report is empty but the start-up probes still run, and the keyboard
    // exchange is one of them. Ports 423h and 407h start with values other than 0, so the 00h
    // found at the end comes from the program's own writes.
    Session run = run_cfgscan_entries("model 0\nkeyboard-rom 04 handshake=" + handshake +
                                      "\nport 423=5A 407=A5\nkeys auto", {});
    ASSERT_TRUE(run.ended) << describe(run);
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    // Writes made by the ROM are left out, since the BIOS uses ports 60h to 63h for its own work
    // and would break up the sequence.
    for (const auto& p : run.m().port_log())
      if (p.write && !p.from_rom && (p.port == 0x423 || p.port == 0x407 || p.port == 0x61 || p.port == 0x63 ||
                                     p.port == 0x60))
        writes.push_back({p.port, p.value});
    // The whole sequence is compared, so an extra, missing or reordered write fails. 423h and 407h
    // are set first and cleared last, which puts the keyboard port writes between them.
    const std::vector<std::pair<uint16_t, uint8_t>> expected = {
        {0x423, 0x01}, {0x407, 0x01}, {0x63, 0x89}, {0x60, 0x09}, {0x61, 0xCC},
        {0x63, 0x99},  {0x61, 0x30},  {0x423, 0x00}, {0x407, 0x00}};
    EXPECT_EQ(writes, expected);
    auto* ports = dynamic_cast<cfgsim::ConfigPorts*>(run.m().device_at(0x423));
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(ports->latch(0x423), 0x00);
    EXPECT_EQ(ports->latch(0x407), 0x00);
    // The version is kept as a character, ready to print. '0' is what remains when the exchange
    // fails.
    EXPECT_EQ(run.byte("kbd_version"), handshake == "ok" ? '4' : '0');
  }
}

// On model 0 the keyboard exchange can leave stray codes behind, and the program empties the
// type-ahead buffer after it. Models 1 and 5 must keep what the user typed.
TEST(Keyboard, KeysTypedDuringTheReadAreDiscardedOnModelZero) {
  for (int model : {0, 1, 5}) {
    SCOPED_TRACE(model);
    Session run = load_cfgscan("model " + std::to_string(model) + "\nkeyboard-date 126F\ntype-ahead \"ab\"");
    // Checks that a key is waiting to begin with. Without this, model 0 would pass even if the
    // program discarded nothing.
    ASSERT_TRUE(run.m().keyboard().has_key());
    // The session is loaded but not run, so the test makes the start-up calls itself. The keyboard
    // read depends on the model and has to come last.
    ASSERT_TRUE(run.call("check_machine")) << describe(run);
    ASSERT_TRUE(run.call("set_model_code")) << describe(run);
    ASSERT_TRUE(run.call("read_keyboard_firmware")) << describe(run);
    EXPECT_EQ(run.m().keyboard().has_key(), model != 0);
  }
}

// Port 21h is the mask register of the interrupt controller, where bit 1 stands for IRQ 1, the
// keyboard. If it stayed set after the exchange, the keyboard would be dead once the program
// ended.
TEST(Keyboard, IrqOneIsMaskedForTheExchangeAndUnmaskedAfter) {
  // One keyboard that answers and one that does not, since the mask has to be lifted on the
  // failing path too.
  for (const std::string date : {"126F", "silent"}) {
    SCOPED_TRACE(date);
    Session run = run_cfgscan_entries("model 5\nkeyboard-date " + date + "\nkeys auto", {});
    ASSERT_TRUE(run.ended) << describe(run);
    std::vector<uint8_t> masks;
    for (const auto& p : run.m().port_log())
      if (p.write && p.port == 0x21) masks.push_back(p.value);
    // Exactly two writes are expected: 02h masks IRQ 1 and 00h opens it again.
    EXPECT_EQ(masks, (std::vector<uint8_t>{0x02, 0x00}));
    EXPECT_EQ(run.m().pic().mask(), 0x00);
    EXPECT_EQ(run.word("kbd_firmware_date"), date == "silent" ? 0 : 0x126F);
  }
}

// The size is counted in whole units of 10 MBytes, or 20,480 sectors. 615 x 4 x 17 = 41,820
// sectors hold 2 units and show as 20; 300 x 2 x 17 = 10,200 hold none and show as 0. The count is
// kept in 8 bits: 816 - 3 x 256 = 48 units show as 480.
TEST(Drives, HardDiskSizeAndType) {
  // Each model has its own sign of a hard disk: port 831h on model 2, port 461h on model 4, the
  // drive configuration on models 5 and 6. The same value on another model's port is ignored, and
  // model 0 has no such entry. Only models 5 and 6 add the type.
  check_rows({"report_hard_disk"},
             {
                 {HERE, "model 2\nport 831=08\nhard-disk 615/4/17", {"Internal Hard Disk ............. 20 MBytes"}},
                 {HERE, "model 2\nport 831=C9\nhard-disk 615/4/17", {"Internal Hard Disk ............. 20 MBytes"}},
                 {HERE, "model 2\nport 831=18\nhard-disk 615/4/17", {}},
                 {HERE, "model 4\nport 461=08\nhard-disk 1024/16/63", {"Internal Hard Disk ............. 510 MBytes"}},
                 // 816 units of 20,480 sectors: the count is taken modulo 256.
                 {HERE, "model 4\nport 461=08\nhard-disk 1024/255/63", {"Internal Hard Disk ............. 480 MBytes"}},
                 // 256 heads: DH + 1 is 0 in 8 bits.
                 {HERE, "model 4\nport 461=08\nhard-disk 1024/256/63", {"Internal Hard Disk ............. 0 MBytes"}},
                 {HERE, "model 4\nport 461=08\nhard-disk 300/2/17", {"Internal Hard Disk ............. 0 MBytes"}},
                 {HERE, "model 4\nport 831=08\nhard-disk 615/4/17", {}},
                 {HERE, "model 0\nport 831=08 461=08\nhard-disk 615/4/17", {}},
                 {HERE, "model 5\ndrive-config 3\nhd-type 9\nhard-disk 615/4/17",
                  {"Internal Hard Disk ............. 20 MBytes      Zarn type 9"}},
                 {HERE, "model 5\ndrive-config 2\nhard-disk 615/4/17", {}},
                 {HERE, "model 6\ndrive-config 4\nhard-disk 820/6/26",
                  {"Internal Hard Disk ............. 60 MBytes      Zarn type 0"}},
                 // Without the BIOS services, port 6F8h gives the drive
                 // configuration (nibble 9 = code 3, 7 = code 5) and the type.
                 {HERE, "model 5\nport 6F8=30 322=FE\nhard-disk 615/4/17", {"Internal Hard Disk ............. 20 MBytes      Zarn type 3"}},
                 {HERE, "model 5\nport 6F8=3F 322=F6\nhard-disk 615/4/17", {"Internal Hard Disk ............. 20 MBytes      Zarn type 2"}},
                 {HERE, "model 5\nport 6F8=30 322=FF\nhard-disk 615/4/17", {"Internal Hard Disk ............. 20 MBytes      Zarn type 1"}},
                 {HERE, "model 5\nport 6F8=30 322=7E\nhard-disk 615/4/17", {"Internal Hard Disk ............. 20 MBytes      Zarn type 0"}},
                 {HERE, "model 6\nport 6F8=50\nhard-disk 615/4/17", {"Internal Hard Disk ............. 20 MBytes      Zarn type 4"}},
                 {HERE, "model 6\nport 6F8=70\nhard-disk 615/4/17", {"Internal Hard Disk ............. 20 MBytes      Zarn type 7"}},
                 {HERE, "model 6\ndrive-config 3\nport 6F8=90\nhard-disk 615/4/17", {"Internal Hard Disk ............. 20 MBytes      Zarn type 0"}},
                 {HERE, "model 6\nport 6F8=90\nhard-disk 615/4/17", {"Internal Hard Disk ............. 20 MBytes      Zarn type 0"}},
                 {HERE, "model 6\nport 6F8=20\nhard-disk 615/4/17", {}},
             });
}

TEST(Drives, HardDiskParametersAskedOfItsBiosDrive) {
  struct Row {
    Where where;
    std::string description;
    // The BIOS drive number expected in DL. Model 2 has its hard disk at 87h and not at the usual
    // 80h.
    uint8_t drive;
  };
  const Row rows[] = {
      {HERE, "model 2\nport 831=08", 0x87},
      {HERE, "model 4\nport 461=08", 0x80},
      {HERE, "model 6\ndrive-config 3", 0x80},
  };
  for (const Row& row : rows) {
    testing::ScopedTrace trace(row.where.file, row.where.line, row.description);
    Session run = run_cfgscan_entries(row.description + "\nhard-disk 615/4/17\nkeys auto", {"report_hard_disk"});
    ASSERT_TRUE(run.ended) << describe(run);
    std::vector<uint16_t> asked;
    // Packs AH, the function, and DL, the drive, into one word, so function 08h for drive 87h is
    // 0887h. AL and DH are left out because they are not part of the question.
    for (const auto& c : run.m().service_log())
      if (c.interrupt == 0x13) asked.push_back(uint16_t((c.ax & 0xFF00) | (c.dx & 0xFF)));
    // Comparing the whole list also rules out a second INT 13h call, such as a try at another
    // drive.
    EXPECT_EQ(asked, (std::vector<uint16_t>{uint16_t(0x0800 | row.drive)}));
  }
}

// Letters come from drive indexes: 0 is A, 1 is B, 2 is C. In equipment 41h bits 6-7 hold 1, which
// means two diskette drives, so index 1 becomes valid as Drive B. With portable-floppy 0 on models
// 5 and 6 the internal drives move up: the upper and lower drives become B and C.
TEST(Drives, InternalAndPortableFloppies) {
  const std::string in = "Internal Floppy ................ ", out = "Portable Floppy ................ ";
  check_rows({"report_internal_floppy", "report_portable_floppy"},
             {
                 {HERE, "model 0", {in + "Drive A"}},
                 {HERE, "model 0\nport 379=01 37A=20", {in + "Drive B"}},
                 {HERE, "model 0\nportable-floppy 0", {in + "Drive A", "", out + "Drive A"}},
                 {HERE, "model 0\nportable-floppy none", {in + "Drive A"}},
                 // The equipment list counts one diskette drive.
                 {HERE, "model 0\nportable-floppy 1", {in + "Drive A", "", out + "Improper Switch Setting"}},
                 {HERE, "model 0\nportable-floppy 1\nequipment 41", {in + "Drive A", "", out + "Drive B"}},
                 // A drive letter index beyond the machine's drives.
                 {HERE, "model 0\nportable-floppy 3\nequipment 41", {in + "Drive A", "", out + "Improper Switch Setting"}},
                 {HERE, "model 1\nport 379=00 37A=20", {in + "Drive B", "", out + "Drive A"}},
                 {HERE, "model 1\nport 379=01 37A=20", {in + "Drive A", "", out + "Drive B"}},
                 {HERE, "model 2\nport 379=01 37A=60", {in + "Drive C", "", out + "Drive B"}},
                 {HERE, "model 2\nport 379=00 37A=20", {in + "Drive A", "", out + "Drive B"}},
                 {HERE, "model 2\nport 379=01 37A=40", {in + "Drive B"}},
                 {HERE, "model 2\nport 831=08 379=00 37A=20", {out + "Improper Switch Setting"}},
                 {HERE, "model 2\nport 831=08 379=00 37A=60", {out + "Drive A"}},
                 {HERE, "model 3\nport 379=00 37A=20", {in + "Drive B"}},
                 {HERE, "model 3\nport 379=01 37A=00", {in + "Drive A", "", out + "Drive B"}},
                 {HERE, "model 4\nport 379=00 37A=20", {in + "Drive B", "", out + "Drive A"}},
                 {HERE, "model 4\nport 461=08 379=01 37A=20", {out + "Improper Switch Setting"}},
                 {HERE, "model 4\nport 461=08 379=00 37A=20", {out + "Drive A"}},
                 {HERE, "model 5\ndrive-config 1", {in + "Drive A"}},
                 {HERE, "model 5\ndrive-config 0\nportable-floppy 0", {in + "Drive B", "", out + "Drive A"}},
                 {HERE, "model 6\ndrive-config 2\nportable-floppy 2\nequipment 41",
                  {"Upper Internal Floppy .......... Drive A", "Lower Internal Floppy .......... Drive B", "",
                   out + "Drive C"}},
                 {HERE, "model 6\ndrive-config 2\nportable-floppy 0",
                  {"Upper Internal Floppy .......... Drive B", "Lower Internal Floppy .......... Drive C", "",
                   out + "Drive A"}},
                 {HERE, "model 6\ndrive-config 4\nportable-floppy 0", {out + "Drive A"}},
                 {HERE, "model 5\nport 6F8=20 37A=20", {"Upper Internal Floppy .......... Drive A",
                                                        "Lower Internal Floppy .......... Drive B", "",
                                                        out + "Drive A"}},
                 {HERE, "model 6\nport 6F8=70 379=01 37A=20", {out + "Drive B"}},
             });
}

// The port name depends on the model alone: COM1 on models 0 and 4, COM2 on models 5 and 6.
// Without a pouch tape there is no entry, not a "Not Present" line.
TEST(Drives, PouchTapeAndSerialPort) {
  check_rows({"report_pouch_tape", "report_serial_port"},
             {
                 {HERE, "model 0\npouch-tape", {"Pouch Tape ..................... Present", "", "Serial Port .................... COM1"}},
                 {HERE, "model 4", {"Serial Port .................... COM1"}},
                 {HERE, "model 5\npouch-tape", {"Pouch Tape ..................... Present", "", "Serial Port .................... COM2"}},
                 {HERE, "model 6", {"Serial Port .................... COM2"}},
             });
}

// The label with its dots, shared by the rows below so that each one shows just its result.
const std::string kModem = "Modem .......................... ";

// Every way the dialogue can fail ends in the same "Not Present": no answer, a late or overlong
// line, a speed that is not accepted, a failed loop test or a UART that is stuck. The speed shown
// is read from the modem's identity reply.
TEST(Modem, DialogueAndEntry) {
  // The doubled backslashes keep \r and \n as escapes inside a modem-reply line. A real newline
  // there would end the setting, since newlines separate the settings of a description.
  check_rows({"report_modem"},
             {
                 {HERE, "model 0", {kModem + "Not Present"}},
                 {HERE, "model 0\nmodem 2400 \"1234567\"", {kModem + "2400 Baud      Checksum = 1234567"}},
                 {HERE, "model 2\nmodem 4800 \"0042\"", {kModem + "4800 Baud      Checksum = 0042"}},
                 {HERE, "model 5\nmodem 9600V \"ABCDEFG\"", {kModem + "9600 Baud      Checksum = ABCDEFG"}},
                 {HERE, "model 0\nmodem 3300 \"1234567\"", {kModem + "Not Present"}},
                 // 1200: the loop test must answer OK, or "1..." in two characters.
                 {HERE, "model 0\nmodem 1200 \"555\"", {kModem + "1200 Baud      Checksum = 555"}},
                 {HERE, "model 0\nmodem 1200 \"555\"\nmodem-reply ATS16=1A \"\\r\\n1\\r\\n\"",
                  {kModem + "1200 Baud      Checksum = 555"}},
                 {HERE, "model 0\nmodem 1200 \"555\"\nmodem-reply ATS16=1A \"ERROR\\r\"", {kModem + "Not Present"}},
                 {HERE, "model 0\nmodem 1200 \"555\"\nmodem-reply ATS16=1A \"4\\r\"", {kModem + "Not Present"}},
                 {HERE, "model 0\nmodem 1200 \"555\"\nmodem-reply ATS16=1A \"OK!\\r\"", {kModem + "Not Present"}},
                 {HERE, "model 0\nmodem 1200 \"555\"\nmodem-reply ATS16=1A none", {kModem + "Not Present"}},
                 // The identity reply: 10 ticks at most, empty lines skipped.
                 {HERE, "model 0\nmodem 2400 \"1\"\nmodem-reply ATI \"2400\\r\" delay=9", {kModem + "2400 Baud      Checksum = 1"}},
                 {HERE, "model 0\nmodem 2400 \"1\"\nmodem-reply ATI \"2400\\r\" delay=12", {kModem + "Not Present"}},
                 {HERE, "model 0\nmodem 2400 \"1\"\nmodem-reply ATI \"\\r\\n\\r\\n2400\\r\\n\"", {kModem + "2400 Baud      Checksum = 1"}},
                 // 19 characters is a line; 20 is too long.
                 {HERE, "model 0\nmodem 2400 \"1\"\nmodem-reply ATI \"2400 Modem Mark IIx\\r\"", {kModem + "2400 Baud      Checksum = 1"}},
                 {HERE, "model 0\nmodem 2400 \"1\"\nmodem-reply ATI \"2400 Modem Mark IIxy\\r\"", {kModem + "Not Present"}},
                 // A checksum longer than its field: the first 7 characters.
                 {HERE, "model 0\nmodem 2400 \"123456789012\"", {kModem + "2400 Baud      Checksum = 1234567"}},
                 {HERE, "model 0\nmodem 2400 \"1234567890123456789\"", {kModem + "2400 Baud      Checksum = 1234567"}},
                 {HERE, "model 0\nmodem 2400 \"12345678901234567890\"", {kModem + "Not Present"}},
                 {HERE, "model 0\nmodem 2400 \"123\"\nmodem-reply ATI1 \"123\\r\" delay=19", {kModem + "Not Present"}},
                 {HERE, "model 0\nmodem 2400 \"1\"\nmodem-reply ATZ none", {kModem + "Not Present"}},
                 {HERE, "model 0\nmodem 2400 \"1\"\nuart stuck", {kModem + "Not Present"}},
             });
}

// The checksum sent has 19 characters, the longest line that is accepted, and 12 more than its
// field can hold. It is therefore the hardest case for the cut to 7.
TEST(Modem, ChecksumFieldHoldsSevenCharactersAndTheTextAfterItStays) {
  Session run = run_cfgscan_entries("model 0\nmodem 2400 \"ABCDEFGHIJKLMNOPQRS\"\nkeys auto", {});
  ASSERT_TRUE(run.ended) << describe(run);
  EXPECT_EQ(run.byte("modem_found"), 0xFF);
  // Eight characters are read to include the '$' that ends a string for DOS. If the copy ran over
  // it, printing would go on into whatever follows.
  EXPECT_EQ(run.m().memory().text(run.address("checksum_field"), 8), "ABCDEFG$");
  EXPECT_EQ(run.m().memory().text(run.address("text_not_present"), 12), "Not Present$");
}

// The number of commands shows where the dialogue stopped. A modem that passes gets a closing ATZ,
// a 1200 one also the loop test before it. An identity that is not accepted ends after ATI1, and a
// missing answer ends at the command that got none.
TEST(Modem, CommandsInOrder) {
  struct Row {
    Where where;
    std::string description;
    std::vector<std::string> commands;
  };
  const Row rows[] = {
      {HERE, "modem 2400 \"1\"", {"ATZ", "ATE0V0Q0", "ATI", "ATI1", "ATZ"}},
      {HERE, "modem 1200 \"1\"", {"ATZ", "ATE0V0Q0", "ATI", "ATI1", "ATS16=1A", "ATZ"}},
      {HERE, "modem 3400 \"1\"", {"ATZ", "ATE0V0Q0", "ATI", "ATI1"}},
      {HERE, "modem 2400 \"1\"\nmodem-reply ATI none", {"ATZ", "ATE0V0Q0", "ATI"}},
  };
  for (const Row& row : rows) {
    testing::ScopedTrace trace(row.where.file, row.where.line, row.description);
    Session run = run_cfgscan_entries("model 0\n" + row.description + "\nkeys auto", {});
    ASSERT_TRUE(run.ended) << describe(run);
    // 3F8h is the base address of the first serial port. The simulated modem behind it keeps the
    // commands it was sent.
    auto* uart = dynamic_cast<cfgsim::Uart8250*>(run.m().device_at(0x3F8));
    ASSERT_NE(uart, nullptr);
    ASSERT_NE(uart->modem(), nullptr);
    EXPECT_EQ(uart->modem()->commands(), row.commands);
  }
}

// The UART must come back to its earlier state on every path: modem found, modem absent, or UART
// stuck. The starting values are unusual ones, so a reset to common defaults would not pass.
TEST(Modem, UartAndPortsAreLeftAsFound) {
  struct Row {
    Where where;
    std::string description;
    // True when 3F8h is in none of the BIOS's COM port entries. The fourth entry counts as much as
    // the first, and a row without a com-ports line has the port listed.
    bool port_427_cleared;
  };
  const Row rows[] = {
      {HERE, "modem 2400 \"1\"", false},
      {HERE, "modem 2400 \"1\"\ncom-ports 2F8,3F8", false},
      {HERE, "modem 2400 \"1\"\ncom-ports 2F8", true},
      {HERE, "com-ports 0000,0000,0000,03F8", false},
      {HERE, "com-ports 0000,0000,0000,0000", true},
      {HERE, "modem 1200 \"1\"\ncom-ports 2E8", true},
      {HERE, "uart stuck", false},
  };
  for (const Row& row : rows) {
    testing::ScopedTrace trace(row.where.file, row.where.line, row.description);
    Session run = run_cfgscan_entries("model 1\nuart mcr=0B lcr=1B ier=05 divisor=0180\nport 427=A5 425=11 424=22\n" +
                                      row.description + "\nkeys auto", {});
    ASSERT_TRUE(run.ended) << describe(run);
    auto* uart = dynamic_cast<cfgsim::Uart8250*>(run.m().device_at(0x3F8));
    ASSERT_NE(uart, nullptr);
    EXPECT_EQ(uart->mcr(), 0x0B);
    EXPECT_EQ(uart->lcr(), 0x1B);
    EXPECT_EQ(uart->ier(), 0x05);
    EXPECT_EQ(uart->divisor(), 0x0180);
    auto* ports = dynamic_cast<cfgsim::ConfigPorts*>(run.m().device_at(0x427));
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(ports->latch(0x427), row.port_427_cleared ? 0x00 : 0xA5);
    // These two ports end at fixed values in every row, whatever they held before. They start at
    // 11h and 22h so that the program's own writes can be told from values left alone.
    EXPECT_EQ(ports->latch(0x425), 0x01);
    EXPECT_EQ(ports->latch(0x424), 0x00);
    // The restore order: divisor latch on, divisor, then LCR, IER, MCR.
    std::vector<std::pair<uint16_t, uint8_t>> last;
    for (const auto& p : run.m().port_log())
      if (p.write && p.port >= 0x3F8 && p.port <= 0x3FF) last.push_back({p.port, p.value});
    // Stepping back six from the end of a shorter list would be undefined, so the length is
    // checked first.
    ASSERT_GE(last.size(), 6u);
    last.erase(last.begin(), last.end() - 6);
    // With bit 7 of LCR set, 3F8h and 3F9h are the divisor latch, so 0180h goes out as 80h and
    // 01h. 1Bh clears that bit, and only then does 3F9h reach IER; written earlier, 05h would land
    // in the divisor. MCR comes last because on a PC it gates the UART's interrupt line.
    const std::vector<std::pair<uint16_t, uint8_t>> restore = {
        {0x3FB, 0x80}, {0x3F8, 0x80}, {0x3F9, 0x01}, {0x3FB, 0x1B}, {0x3F9, 0x05}, {0x3FC, 0x0B}};
    EXPECT_EQ(last, restore);
  }
}

// A 128K ROM split over sockets 2 and 5. Sockets count from 0 and the report's slots from 1, so
// the chips appear as slots 3 and 6, each with its own checksum and 64K.
TEST(AppRoms, TwoChipsOf64KbOnTheProgramsOwnService) {
  const std::string description = "model 0\nrom 2 size=128 chips=5 name=\"Big\"\nkeys auto";
  Session run = run_cfgscan_entries(description, {"report_app_roms"});
  const cfgsim::RomSockets& s = run.m().rom_sockets();
  ASSERT_EQ(s.chip(2).size(), 65536u);
  // The sums are taken from the simulated chips, so the test does not depend on the filler they
  // contain.
  const std::string sums[] = {hex4(byte_sum(s.chip(2))), hex4(byte_sum(s.chip(5)))};
  EXPECT_EQ(entry_lines(run), (std::vector<std::string>{
                                  "Application ROMs:",
                                  "  Slot     Name            Type    Bootable Checksum  Size   Package",
                                  "   1",
                                  "   2",
                                  "   3  Big                Lumivant     No      " + sums[0] + "     64K      1 (2 of 2)",
                                  "   4",
                                  "   5",
                                  "   6  Big                Lumivant     No      " + sums[1] + "     64K      1 (1 of 2)",
                                  "   7",
                                  "   8",
                              }));
  // Each chip shows in both quarters of its half of the window.
  EXPECT_EQ(run.m().memory().word(cfgsim::linear(run.segment("work"), 12 + 8 * 2 + 4)), 0x2255);
}

TEST(AppRoms, AQuarterWithoutAChipMatchesNoSocket) {
  // A 96 KB ROM whose header names chips for quarters 0 and 2 only: field 1
  // of its mapping_word stays 0, which must not make socket 0 a part of it.
  Session run = run_cfgscan_entries("model 0\nrom 3 size=96 chips=5,-,6 name=\"Gap\"\nkeys auto", {"report_app_roms"});
  // The chips in sockets 3 and 6 show as slots 4 and 7. The line to watch is slot 1: it is socket
  // 0, and must stay blank although the unused field also reads as 0.
  const cfgsim::RomSockets& s = run.m().rom_sockets();
  const std::string sums[] = {hex4(byte_sum(s.chip(3))), hex4(byte_sum(s.chip(6)))};
  EXPECT_EQ(entry_lines(run), (std::vector<std::string>{
                                  "Application ROMs:",
                                  "  Slot     Name            Type    Bootable Checksum  Size   Package",
                                  "   1",
                                  "   2",
                                  "   3",
                                  "   4  Gap                Lumivant     No      " + sums[0] + "     32K      1 (3 of 3)",
                                  "   5",
                                  "   6",
                                  "   7  Gap                Lumivant     No      " + sums[1] + "     32K      1 (2 of 3)",
                                  "   8",
                              }));
}

}  // namespace
}  // namespace cfgtest
