// SPDX-License-Identifier: MIT
// --help (usage, options, drive variables and exit statuses, one entry a
// line), --version, and a command line that names no job or names it
// wrongly.
#include <cstdio>
#include <mutex>
#include <string>

#include "Commands.h"
#include "ControlCharacters.h"
#include "ExitStatus.h"
#include "ProgramVersion.h"
#include "StandardStreams.h"

namespace dw {

namespace {

// The lines after the version in --version.
constexpr const char* kVersionNotice =
    "Copyright (C) 2026 Morvane Software and contributors\n"
    "License MIT: <https://opensource.org/license/mit>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

std::string UsageText() {
  std::string text = OptionsUsageText();
  text +=
      "\nDrives:\n"
      "  DISKWRIGHT_DRIVE_A      device or image file of drive A: (default /dev/fd0)\n"
      "  DISKWRIGHT_DRIVE_B      device or image file of drive B: (default /dev/fd1)\n"
      "\nExit status:\n";
  for (const ExitStatusText& line : ExitStatusTexts()) text += HelpEntry(std::string("  ") + line.status, line.text, 10);
  return text;
}

}  // namespace

int HelpCommand(const LinuxCommandLine&, CommandContext&) {
  WriteResult(UsageText());
  return EXIT_DONE;
}

int VersionCommand(const LinuxCommandLine&, CommandContext&) {
  WriteResult(std::string("diskwright ") + kProgramVersion + "\n" + kVersionNotice);
  return EXIT_DONE;
}

// What is wrong, and where the options are told, as GNU programs say it.
int UsageErrorCommand(const LinuxCommandLine& line, CommandContext& context) {
  std::lock_guard<std::mutex> lock(context.errors.Lock());
  std::fprintf(stderr, "diskwright: error: %s\nTry 'diskwright --help' for more information.\n", ForStandardError(line.error).c_str());
  return EXIT_USAGE;
}

}  // namespace dw
