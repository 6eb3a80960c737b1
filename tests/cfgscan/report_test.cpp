// SPDX-License-Identifier: MIT
// The whole report of each model, on a fully equipped machine and on a bare
// one (every optional entry absent). The pages are written out in full.

#include <gtest/gtest.h>

#include <cstdio>

#include "Cfgscan.h"

namespace cfgtest {
namespace {

// The heading of the ROM table, kept in one place because several pages below repeat it to the
// exact space.
const std::string kColumns = "  Slot     Name            Type    Bootable Checksum  Size   Package";
// Ends each page that has another one after it.
const std::string kMore = "Press return to continue.";
// Ends the last page. In these tests the prompts are part of the expected text, so a page that
// breaks in the wrong place fails on its last line too.
const std::string kDone = "Scanning complete - Press return to exit.";

// One machine and its complete report. Unlike a table of single entries, a row here also fixes the
// order of the entries and where the pages break.
struct ReportRow {
  Where where;
  // The machine's settings, one to a line and without a newline at the end, since check_pages adds
  // one before its keys line.
  std::string description;
  // The pages in the order shown, each a list of lines with its blank lines and its prompt.
  std::vector<std::vector<std::string>> pages;
};

// Runs the whole program for one row. The ASSERTs leave this function alone, so the loop in the
// calling test still goes on to the next row.
void check_pages(const ReportRow& row) {
  // Names the row by its own place in the source, since every row passes through the same checks
  // here.
  testing::ScopedTrace trace(row.where.file, row.where.line, row.description);
  Session run = run_cfgscan(row.description + "\nkeys auto");
  ASSERT_TRUE(run.ended) << describe(run);
  const auto& shown = run.m().prompt_pages();
  // The loop below uses one index for both lists, so a different number of pages has to stop here.
  // The message describes the run, as the number alone would not tell which page is extra or
  // missing.
  ASSERT_EQ(shown.size(), row.pages.size()) << describe(run);
  // page() turns the list of lines into one text for the comparison. Pages are numbered from 1 in
  // the message, as a reader would count them.
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], page(row.pages[i])) << "page " << i + 1;
}

// Shows which entries remain when nothing optional is fitted, and so how the models differ. Models
// 0 to 2 list external bus devices, model 3 has no coprocessor line, model 0 alone shows a
// keyboard ROM, and models 5 and 6 report COM2 where the others have COM1. Memory, modem, serial
// port and application ROMs have a line on every model, even if it says that nothing is there.
TEST(Report, BareMachineOfEachModel) {
  // In both tests a page holds at most 21 lines above its prompt, blank ones included, and an
  // entry is not split. Model 0 has 20 lines up to the serial port, so the two for the ROMs would
  // make 22 and go to a second page. Model 1 lacks the keyboard entry, has 18 lines at that point
  // and ends on one page with 20.
  const ReportRow rows[] = {
      {HERE, "model 0",
       {{"Your present configuration is:", "",
         "ROM BIOS Date .................. 09/14/88", "",
         "Processor ...................... 8086", "",
         "8087 ........................... Not Installed", "",
         "Conventional RAM ............... 640K total     576K free", "",
         "Internal Floppy ................ Drive A", "",
         "Keyboard ROM ................... Version 2", "",
         "Active External Bus Device(s) .... None Found", "",
         "Modem .......................... Not Present", "",
         "Serial Port .................... COM1", "",
         kMore},
        {"Application ROMs ............... Not Present", "", kDone}}},
      {HERE, "model 1",
       {{"Your present configuration is:", "",
         "ROM BIOS Date .................. 09/14/88", "",
         "Processor ...................... 8086", "",
         "8087 ........................... Not Installed", "",
         "Conventional RAM ............... 640K total     576K free", "",
         "Internal Floppy ................ Drive B", "",
         "Active External Bus Device(s) .... None Found", "",
         "Modem .......................... Not Present", "",
         "Serial Port .................... COM1", "",
         "Application ROMs ............... Not Present", "", kDone}}},
      {HERE, "model 2",
       {{"Your present configuration is:", "",
         "ROM BIOS Date .................. 09/14/88", "",
         "Processor ...................... 8086", "",
         "8087 ........................... Not Installed", "",
         "Conventional RAM ............... 640K total     576K free", "",
         "Internal Floppy ................ Drive A", "",
         "Active External Bus Device(s) .... None Found", "",
         "Modem .......................... Not Present", "",
         "Serial Port .................... COM1", "",
         "Application ROMs ............... Not Present", "", kDone}}},
      {HERE, "model 3",
       {{"Your present configuration is:", "",
         "ROM BIOS Date .................. 09/14/88", "",
         "Processor ...................... 8086", "",
         "Conventional RAM ............... 640K total     576K free", "",
         "Internal Floppy ................ Drive B", "",
         "Modem .......................... Not Present", "",
         "Serial Port .................... COM1", "",
         "Application ROMs ............... Not Present", "", kDone}}},
      {HERE, "model 4",
       {{"Your present configuration is:", "",
         "ROM BIOS Date .................. 09/14/88", "",
         "Processor ...................... 8086", "",
         "8087 ........................... Not Installed", "",
         "Conventional RAM ............... 640K total     576K free", "",
         "Internal Floppy ................ Drive B", "",
         "Modem .......................... Not Present", "",
         "Serial Port .................... COM1", "",
         "Application ROMs ............... Not Present", "", kDone}}},
      {HERE, "model 5",
       {{"Your present configuration is:", "",
         "ROM BIOS Date .................. 09/14/88", "",
         "Processor ...................... 80286", "",
         "80287 .......................... Not Installed", "",
         "Conventional RAM ............... 640K total     576K free", "",
         "Internal Floppy ................ Drive A", "",
         "Modem .......................... Not Present", "",
         "Serial Port .................... COM2", "",
         "Application ROMs ............... Not Present", "", kDone}}},
      {HERE, "model 6",
       {{"Your present configuration is:", "",
         "ROM BIOS Date .................. 09/14/88", "",
         "Processor ...................... 80386", "",
         "80387 .......................... Not Installed", "",
         "Conventional RAM ............... 640K total     576K free", "",
         "Internal Floppy ................ Drive A", "",
         "Modem .......................... Not Present", "",
         "Serial Port .................... COM2", "",
         "Application ROMs ............... Not Present", "", kDone}}},
  };
  for (const ReportRow& row : rows) check_pages(row);
}

// What every fully equipped machine has; each model adds its drives.
const std::string kEquipped =
    "coprocessor\n"
    "ems-driver 4.0 pages=64 free=10 backfill=8\n"
    "cartridge \"05/02/89\"\n"
    "color-map 1\n"
    "pouch-tape\n"
    "modem 2400 \"1234567\"\n"
    "option-rom C800 zarn \"Zarn Modem 2400\"\n";

// The chip of a ROM in a socket, with the filler it gets, summed here.
std::string chip_sum(const std::string& description, int socket) {
  // The machine is loaded but not run: the chip's contents are complete as soon as the description
  // is read, and the sum cannot be affected by anything the program does.
  Session s = load_cfgscan(description);
  return hex4(byte_sum(s.m().rom_sockets().chip(socket)));
}

// The same settings go to every model, so the table also shows what a model leaves out: model 3
// prints no coprocessor although one is fitted, and models 3 to 6 do not list the option ROM as a
// bus device. The drives differ from row to row because each model finds them in another way.
TEST(Report, FullyEquippedMachineOfEachModel) {
  const std::string desk = "rom 2 size=32 type=47 boot=1 name=\"Lumivant Desk\"\n";
  // Socket 2 is slot 3 of the report, counted from 1. The checksum is written out here so that the
  // expected table is plain text.
  const std::string desk_row = "   3  Lumivant Desk      Lumivant    Yes      DF11     32K";
  // Checks the written checksum against the simulated chip before any report runs. If the chip's
  // contents change, this fails once with the new sum in the message, instead of six reports
  // failing on one line.
  ASSERT_EQ(chip_sum("model 0\n" + desk, 2), "DF11");
  // Model 1 has a table of its own, with four slots, and the ROM in socket 5 appears there as slot
  // 2. The other models show eight slots and use the ROM in socket 2.
  const std::string shown = "rom 5 size=32 type=47 boot=1 name=\"Lumivant Desk\"\n";
  // Summed from the chip itself, as the same ROM in another socket need not have the sum written
  // out above.
  const std::string shown_sum = chip_sum("model 1\n" + shown, 5);
  // The last part of the report for the six models with eight slots: a title, the columns, eight
  // slots and two blank lines, 12 lines in all, then the final prompt.
  const std::vector<std::string> table = {"Application ROMs:", kColumns, "   1", "   2", desk_row, "   4", "   5",
                                          "   6", "   7", "   8", "", "", kDone};
  // Puts the table after other entries on the same page. The lines are taken by value, so the
  // caller's list is left alone and the longer copy is returned. Models 2, 3 and 4 need it; on
  // models 0, 5 and 6 the table stands on a page of its own.
  auto with_table = [&](std::vector<std::string> lines) {
    lines.insert(lines.end(), table.begin(), table.end());
    return lines;
  };
  // The memory figures follow from the shared settings: 64 pages less 8 backfilled ones are 56 x
  // 16K = 896K, and 2048K extended less 896K leaves 1152K. The page breaks follow the limit of 21
  // lines: model 2 has 9 lines before the table and 9 + 12 just fits, while model 0 has 11 and
  // model 5 has 12, so there the table starts a new page.
  const ReportRow rows[] = {
      {HERE, "model 0\n" + kEquipped + desk + "keyboard-rom 03\nportable-floppy 1\nequipment 61",
       {{"Your present configuration is:", "",
         "ROM BIOS Date .................. 09/14/88", "",
         "Processor ...................... 8086", "",
         "8087 ........................... Installed", "",
         "Conventional RAM ............... 640K total     576K free", "",
         "EMS Memory ..................... 896K total     160K free", "",
         "Internal Floppy ................ Drive A", "",
         "Portable Floppy ................ Drive B", "",
         "Pouch Tape ..................... Present", "",
         "Keyboard ROM ................... Version 3", "",
         kMore},
        {"Zarn VGA cartridge BIOS Date ... 05/02/89", "",
         "Active External Bus Device(s):",
         "    Zarn Modem 2400", "",
         "Modem .......................... 2400 Baud      Checksum = 1234567", "",
         "Serial Port .................... COM1", "",
         "Color Map ...................... Method 2", "",
         kMore},
        table}},
      {HERE, "model 1\n" + kEquipped + shown + "port 379=01 37A=20",
       {{"Your present configuration is:", "",
         "ROM BIOS Date .................. 09/14/88", "",
         "Processor ...................... 8086", "",
         "8087 ........................... Installed", "",
         "Conventional RAM ............... 640K total     576K free", "",
         "EMS Memory ..................... 896K total     160K free", "",
         "Internal Floppy ................ Drive A", "",
         "Portable Floppy ................ Drive B", "",
         "Pouch Tape ..................... Present", "",
         "Zarn VGA cartridge BIOS Date ... 05/02/89", "",
         kMore},
        {"Active External Bus Device(s):",
         "    Zarn Modem 2400", "",
         "Modem .......................... 2400 Baud      Checksum = 1234567", "",
         "Serial Port .................... COM1", "",
         "Color Map ...................... Method 2", "",
         "Application ROMs:", kColumns, "   1",
         "   2  Lumivant Desk      Lumivant    Yes      " + shown_sum + "     32K",
         "   3", "   4", "", "", kDone}}},
      {HERE, "model 2\n" + kEquipped + desk + "port 831=08 37A=60\nhard-disk 615/4/17",
       {{"Your present configuration is:", "",
         "ROM BIOS Date .................. 09/14/88", "",
         "Processor ...................... 8086", "",
         "8087 ........................... Installed", "",
         "Conventional RAM ............... 640K total     576K free", "",
         "EMS Memory ..................... 896K total     160K free", "",
         "Internal Hard Disk ............. 20 MBytes", "",
         "Portable Floppy ................ Drive A", "",
         "Pouch Tape ..................... Present", "",
         "Zarn VGA cartridge BIOS Date ... 05/02/89", "",
         kMore},
        with_table({"Active External Bus Device(s):",
                    "    Zarn Modem 2400", "",
                    "Modem .......................... 2400 Baud      Checksum = 1234567", "",
                    "Serial Port .................... COM1", "",
                    "Color Map ...................... Method 2", ""})}},
      {HERE, "model 3\n" + kEquipped + desk + "port 379=00 37A=00",
       {{"Your present configuration is:", "",
         "ROM BIOS Date .................. 09/14/88", "",
         "Processor ...................... 8086", "",
         "Conventional RAM ............... 640K total     576K free", "",
         "EMS Memory ..................... 896K total     160K free", "",
         "Internal Floppy ................ Drive B", "",
         "Portable Floppy ................ Drive A", "",
         "Pouch Tape ..................... Present", "",
         "Zarn VGA cartridge BIOS Date ... 05/02/89", "",
         "Modem .......................... 2400 Baud      Checksum = 1234567", "",
         kMore},
        with_table({"Serial Port .................... COM1", "",
                    "Color Map ...................... Method 2", ""})}},
      {HERE, "model 4\n" + kEquipped + desk + "port 461=08 37A=20\nhard-disk 615/4/17",
       {{"Your present configuration is:", "",
         "ROM BIOS Date .................. 09/14/88", "",
         "Processor ...................... 8086", "",
         "8087 ........................... Installed", "",
         "Conventional RAM ............... 640K total     576K free", "",
         "EMS Memory ..................... 896K total     160K free", "",
         "Internal Hard Disk ............. 20 MBytes", "",
         "Portable Floppy ................ Drive A", "",
         "Pouch Tape ..................... Present", "",
         "Zarn VGA cartridge BIOS Date ... 05/02/89", "",
         kMore},
        with_table({"Modem .......................... 2400 Baud      Checksum = 1234567", "",
                    "Serial Port .................... COM1", "",
                    "Color Map ...................... Method 2", ""})}},
      {HERE,
       "model 5\n" + kEquipped + desk +
           "extended 2048 free=1024\nkeyboard-date 126F\ndrive-config 3\nhd-type 2\nhard-disk 820/6/26\n"
           "portable-floppy 0",
       {{"Your present configuration is:", "",
         "ROM BIOS Date .................. 09/14/88", "",
         "Processor ...................... 80286", "",
         "80287 .......................... Installed", "",
         "Conventional RAM ............... 640K total     576K free", "",
         "EMS Memory ..................... 896K total     160K free", "",
         "Extended Memory ................ 1152K total    1024K free", "",
         "Internal Hard Disk ............. 60 MBytes      Zarn type 2", "",
         "Internal Floppy ................ Drive B", "",
         "Portable Floppy ................ Drive A", "",
         kMore},
        {"Pouch Tape ..................... Present", "",
         "Keyboard Firmware Date ......... 3/15/89", "",
         "Zarn VGA cartridge BIOS Date ... 05/02/89", "",
         "Modem .......................... 2400 Baud      Checksum = 1234567", "",
         "Serial Port .................... COM2", "",
         "Color Map ...................... Method 2", "",
         kMore},
        table}},
      {HERE,
       "model 6\n" + kEquipped + desk +
           "extended 2048 free=1024\nkeyboard-date 2821\ndrive-config 2\nportable-floppy 2\nequipment 61",
       {{"Your present configuration is:", "",
         "ROM BIOS Date .................. 09/14/88", "",
         "Processor ...................... 80386", "",
         "80387 .......................... Installed", "",
         "Conventional RAM ............... 640K total     576K free", "",
         "EMS Memory ..................... 896K total     160K free", "",
         "Extended Memory ................ 1152K total    1024K free", "",
         "Upper Internal Floppy .......... Drive A",
         "Lower Internal Floppy .......... Drive B", "",
         "Portable Floppy ................ Drive C", "",
         "Pouch Tape ..................... Present", "",
         kMore},
        {"Keyboard Firmware Date ......... 1/1/0", "",
         "Zarn VGA cartridge BIOS Date ... 05/02/89", "",
         "Modem .......................... 2400 Baud      Checksum = 1234567", "",
         "Serial Port .................... COM2", "",
         "Color Map ...................... Method 2", "",
         kMore},
        table}},
  };
  for (const ReportRow& row : rows) check_pages(row);
}

}  // namespace
}  // namespace cfgtest
