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
  Drive,
  Force,
  Bell,
  Emergency,
  Compatible,
  Verify,
  Retries,
  NoVerify,
  Compare,
  Info,
  List,
  Extract,
  To,
  Deleted,
  Json,
  ListDrives,
  Wait,
  Dfxml,
  Log,
  Replace,
  Resume,
  Quiet,
  Batch,
  Into,
  Bag,
  Form,
  Help,
  Version,
};

struct LinuxCommandLine {
  // The command a line asks for; each has its function in the program's
  // dispatch table. OPTION: an option of a command, no command of its own.
  enum Kind { HELP, VERSION, SHOW_DESCRIPTION, READ, WRITE, COMPARE, INFO, LIST, EXTRACT, LIST_DRIVES, BATCH, USAGE_ERROR, OPTION };
  Kind kind = USAGE_ERROR;
  std::string imagePath;    // the image of the job, or the one to describe
  std::string description;  // -d, /d
  bool driveB = false;
  // --drive: the device or virtual floppy of a job (one), in place of A:'s;
  // for a batch, in order: the disks alternate between them.
  std::vector<std::string> drives;
  bool force = false;
  bool bell = false;
  bool emergency = false;
  bool compatible = false;
  bool verify = true;  // after a write; --no-verify turns it off
  int retries = 3;     // -t, /t: retry passes of an emergency read, 0 to kMaxRetries
  bool info = false;   // --info IMAGE: what the image holds
  bool json = false;   // --info, --list and --list-drives: answer in JSON
  bool dfxml = false;  // --list: answer in DFXML
  bool list = false;     // --list IMAGE: the files on the disk
  bool extract = false;  // --extract IMAGE [PATH]...: copy files out
  std::vector<std::string> paths;  // --extract: the files and folders named (none: all)
  std::string targetDir;           // --to DIR: where --extract puts them
  bool deleted = false;            // --extract --deleted: deleted files too
  bool listDrives = false;  // --list-drives: the floppy drives of the machine
  // --wait: a job waits for a disk in the drive; a batch reads a disk once
  // it was changed in its drive.
  bool wait = false;
  std::string logPath;  // --log: the job record is appended there
  bool replace = false;
  bool resume = false;  // --resume: an emergency read goes on from the image's map without asking
  bool quiet = false;
  // --batch LIST --into DIR: every disk of the list into the folder.
  std::string batchList;
  std::string intoFolder;
  bool bag = false;                 // the folder becomes a BagIt bag
  std::string form = "img";         // --form: the images' kind, img, imz or exe
  bool formGiven = false;
  std::string batchId;              // a batch's read of one disk: the ID its record names
  std::string error;  // for USAGE_ERROR: what is wrong, for the message
};

struct OptionSpec {
  OptionId id;
  char shortName;        // -x, or 0
  const char* longName;  // --name
  const char* slash;     // the switch of the Windows program, or nullptr
  const char* value;     // the placeholder of its value, or nullptr for a flag
  const char* text;      // its help text; nullptr: the Windows help text of its switch
  LinuxCommandLine::Kind command;  // the command it names, or OPTION
};

// Every option, in the order the usage text lists them.
const std::vector<OptionSpec>& LinuxOptions();

// The help text of one option.
std::string OptionHelpText(const OptionSpec& option);

// Parses the argument vector (element 0 is the program). Options and slash
// switches (any case) may come in any order; a value is the next argument
// (or, for a long option, follows "=", for a short one the letter); "--"
// ends the options. A long option may be shortened to a beginning that no
// other option shares. Exactly one job (-r, -w or --compare) with its image,
// or --info (and --json) with one image, --list (with --json or --dfxml)
// with one image, --extract with an image, the paths to copy and --to DIR,
// or --list-drives (and --json), or --batch LIST with --into DIR, or a lone
// image to describe, or --help or --version; anything else, an unknown or
// ambiguous option, a missing value, an argument left over, --json without
// --info, --list or --list-drives, --log or --wait without a job or a batch,
// --drive beside --drive-b, a second --drive without --batch, or a batch's
// option without --batch, is a usage error.
LinuxCommandLine ParseLinuxCommandLine(const std::vector<std::string>& args);

// The usage lines and the options of "diskwright --help", one option a line.
std::string OptionsUsageText();

// The widest line of the help: it fits a terminal of 80 columns.
constexpr size_t kHelpWidth = 79;
// One entry of the help: `lead`, then `text` from `column` on (after two
// blanks where the lead reaches it), its words wrapped so that no line is
// wider than kHelpWidth, the next lines indented to `column`.
std::string HelpEntry(const std::string& lead, const std::string& text, size_t column);

}  // namespace dw
