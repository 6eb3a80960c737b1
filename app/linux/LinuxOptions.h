// SPDX-License-Identifier: MIT
// The Linux program's command line: GNU-style options beside every switch of
// the Windows program, all in one table, from which both the parser and the
// usage text are made.
#pragma once

#include <string>
#include <vector>

namespace dw {

enum class OptionId {
  Read,
  Write,
  Description,
  DriveB,
  Force,
  Bell,
  Emergency,
  Compatible,
  Verify,
  Retries,
  NoVerify,
  Compare,
  Info,
  Json,
  Log,
  Replace,
  Quiet,
  Help,
  Version,
};

struct OptionSpec {
  OptionId id;
  char shortName;        // -x, or 0
  const char* longName;  // --name
  const char* slash;     // the switch of the Windows program, or nullptr
  const char* value;     // the placeholder of its value, or nullptr for a flag
  const char* text;      // its help text; nullptr: the Windows help text of its switch
};

// Every option, in the order the usage text lists them.
const std::vector<OptionSpec>& LinuxOptions();

// The help text of one option.
std::string OptionHelpText(const OptionSpec& option);

struct LinuxCommandLine {
  enum Kind { HELP, VERSION, SHOW_DESCRIPTION, READ, WRITE, COMPARE, INFO, USAGE_ERROR };
  Kind kind = USAGE_ERROR;
  std::string imagePath;    // the image of the job, or the one to describe
  std::string description;  // -d, /d
  bool driveB = false;
  bool force = false;
  bool bell = false;
  bool emergency = false;
  bool compatible = false;
  bool verify = true;  // after a write; --no-verify turns it off
  int retries = 3;     // -t, /t: retry passes of an emergency read, 0 to kMaxRetries
  bool info = false;   // --info IMAGE: what the image holds
  bool json = false;   // --info answers in JSON
  std::string logPath;  // --log: the job record is appended there
  bool replace = false;
  bool quiet = false;
  std::string error;  // for USAGE_ERROR: what is wrong, for the message
};

// Parses the argument vector (element 0 is the program). Options and slash
// switches (any case) may come in any order; a value is the next argument
// (or, for a long option, follows "=", for a short one the letter); "--"
// ends the options. Exactly one job (-r, -w or --compare) with its image,
// or --info (and --json) with one image, or a lone image to describe, or --help or
// --version; anything else, an unknown option, a missing value, an argument
// left over, --json without --info or --log without a job, is a usage error.
LinuxCommandLine ParseLinuxCommandLine(const std::vector<std::string>& args);

// The usage lines and the options of "diskwright --help", one option a line.
std::string OptionsUsageText();

}  // namespace dw
