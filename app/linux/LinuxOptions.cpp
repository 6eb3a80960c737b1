// SPDX-License-Identifier: MIT
#include "LinuxOptions.h"

#include "CommandLine.h"
#include "Settings.h"

namespace dw {

namespace {

// Turns an argument vector into one request and builds the matching usage text, both from the
// table in LinuxOptions(). The parser finds a table entry by its long, short or slash spelling,
// collects its value and hands both to Apply, which records them in one LinuxCommandLine;
// arguments that are no option gather as operands. What the operands mean, and whether --info,
// --json and --log fit the job, is settled after the loop, so these may come in any order. The
// first error found ends parsing with a fresh USAGE_ERROR result.
constexpr size_t kTextColumn = 35;

// The Windows help line of a switch ("/w <imagefile>\t\tWrite floppy ..."),
// without the switch and its placeholder.
std::string WindowsHelpText(const char* slash) {
  // The switch must not be null here, so a table entry without a text of its own needs a slash
  // form.
  const std::string name = slash;
  for (const std::string& line : CommandLineHelpLines()) {
    if (line.compare(0, name.size(), name) != 0 || line.size() == name.size()) continue;
    // The name must end here, or a longer switch beginning with the same characters would lend its
    // text.
    if (line[name.size()] != ' ' && line[name.size()] != '\t') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) return std::string();
    // Skips the whole run of tabs: "/b\t\tText" gives "Text".
    return line.substr(line.find_first_not_of('\t', tab));
  }
  return std::string();
}

// An exact name wins at once; otherwise a single prefix match is accepted. "compar" finds compare,
// while "comp" also fits compatible and is ambiguous. An empty name, as in "--=x", would be a
// prefix of every entry, so it is kept out and reported as unknown. On null, *error holds the
// message.
const OptionSpec* FindLong(const std::string& name, std::string* error) {
  const OptionSpec* found = nullptr;
  for (const OptionSpec& option : LinuxOptions()) {
    const std::string longName = option.longName;
    if (longName == name) return &option;
    // An unambiguous beginning is enough, as with getopt_long.
    if (!name.empty() && longName.compare(0, name.size(), name) == 0) {
      if (found) {
        *error = "option '--" + name + "' is ambiguous";
        return nullptr;
      }
      found = &option;
    }
  }
  if (!found) *error = "unknown option '--" + name + "'";
  return found;
}

// Case counts here, unlike for slash switches: -v is verify and -V is version.
const OptionSpec* FindShort(char name) {
  for (const OptionSpec& option : LinuxOptions())
    if (option.shortName == name) return &option;
  return nullptr;
}

// Entries without a slash form are skipped. An absolute path also begins with a slash, so the
// parser treats null as "this is an operand".
const OptionSpec* FindSlash(const std::string& arg) {
  for (const OptionSpec& option : LinuxOptions())
    if (option.slash && IsSwitch(arg, option.slash)) return &option;
  return nullptr;
}

// True for an argument that names one of the options exactly.
bool IsOption(const std::string& arg) {
  if (FindSlash(arg)) return true;
  // Abbreviations, clusters and forms with a value attached do not count: after -d, "--forc" is
  // taken as the description, but "--force" is refused.
  for (const OptionSpec& option : LinuxOptions()) {
    if (option.shortName && arg == std::string("-") + option.shortName) return true;
    if (arg == std::string("--") + option.longName) return true;
  }
  return false;
}

std::string Spelling(const OptionSpec& option) {
  return std::string("--") + option.longName;
}

bool IsJob(LinuxCommandLine::Kind kind) {
  return kind == LinuxCommandLine::READ || kind == LinuxCommandLine::WRITE || kind == LinuxCommandLine::COMPARE;
}

// Only meant for the three job options, as every other id would come out as COMPARE.
LinuxCommandLine::Kind KindOf(OptionId id) {
  switch (id) {
    case OptionId::Read: return LinuxCommandLine::READ;
    case OptionId::Write: return LinuxCommandLine::WRITE;
    default: return LinuxCommandLine::COMPARE;
  }
}

// Applies one option (with its value when it takes one). False for a
// second job.
bool Apply(const OptionSpec& option, const std::string& value, LinuxCommandLine* line) {
  switch (option.id) {
    case OptionId::Read:
    case OptionId::Write:
    case OptionId::Compare: {
      // The kind leaves SHOW_DESCRIPTION with the first job, so any further one is refused, even
      // the same job named twice.
      if (IsJob(line->kind)) {
        line->error = "only one job at a time: a read (-r), a write (-w) or a compare (--compare)";
        return false;
      }
      line->kind = KindOf(option.id);
      line->imagePath = value;
      return true;
    }
    case OptionId::Description: line->description = value; return true;
    case OptionId::Retries: {
      // Two digits at most keep std::stoi from overflowing, and digits alone rule out signs and
      // blanks: "07" is 7, while "-1", "007" and "" are errors.
      const bool number = !value.empty() && value.size() <= 2 && value.find_first_not_of("0123456789") == std::string::npos;
      if (!number || std::stoi(value) > kMaxRetries) {
        line->error = "invalid number of retries '" + value + "': a whole number from 0 to " + std::to_string(kMaxRetries);
        return false;
      }
      line->retries = std::stoi(value);
      return true;
    }
    case OptionId::DriveB: line->driveB = true; return true;
    case OptionId::Force: line->force = true; return true;
    case OptionId::Bell: line->bell = true; return true;
    case OptionId::Emergency: line->emergency = true; return true;
    case OptionId::Compatible: line->compatible = true; return true;
    case OptionId::Verify: line->verify = true; return true;
    // Shares one field with --verify, so whichever comes last on the command line wins.
    case OptionId::NoVerify: line->verify = false; return true;
    case OptionId::Info: line->info = true; return true;
    case OptionId::Json: line->json = true; return true;
    case OptionId::Log: line->logPath = value; return true;
    case OptionId::Replace: line->replace = true; return true;
    case OptionId::Quiet: line->quiet = true; return true;
    // Nothing to store: the parser notes these two itself and answers them after the loop.
    case OptionId::Help:
    case OptionId::Version: return true;
  }
  return true;
}

// Starts from a fresh object, so nothing parsed before the error reaches the caller.
LinuxCommandLine UsageError(const std::string& error) {
  LinuxCommandLine line;
  line.kind = LinuxCommandLine::USAGE_ERROR;
  line.error = error;
  return line;
}

}  // namespace

const std::vector<OptionSpec>& LinuxOptions() {
  // Built once and never changed, so the pointers that the Find functions return into it stay
  // valid. The order is that of the usage text.
  static const std::vector<OptionSpec> options = {
      {OptionId::Read, 'r', "read", "/r", "IMAGE", nullptr},
      {OptionId::Write, 'w', "write", "/w", "IMAGE", nullptr},
      {OptionId::Description, 'd', "description", "/d", "TEXT", nullptr},
      {OptionId::DriveB, 'b', "drive-b", "/b", nullptr, nullptr},
      {OptionId::Force, 'f', "force", "/f", nullptr, "No question before a write (an existing image is still asked about)"},
      {OptionId::Bell, 's', "bell", "/s", nullptr, nullptr},
      {OptionId::Emergency, 'e', "emergency", "/e", nullptr, nullptr},
      {OptionId::Compatible, 'c', "compatible", "/c", nullptr, nullptr},
      {OptionId::Verify, 'v', "verify", "/v", nullptr, "Verify the floppy after writing it (the default)"},
      {OptionId::Retries, 't', "retries", "/t", "N", "Retry passes over unreadable sectors in emergency read mode, 0 to 99 (default 3)"},
      {OptionId::NoVerify, 0, "no-verify", nullptr, nullptr, "Do not read the floppy back after writing it"},
      {OptionId::Compare, 0, "compare", nullptr, "IMAGE", "Compare the floppy with IMAGE, writing nothing"},
      {OptionId::Info, 0, "info", nullptr, nullptr, "Show what IMAGE holds, with the SHA-256 of its sectors"},
      {OptionId::Json, 0, "json", nullptr, nullptr, "With --info: answer in JSON"},
      {OptionId::Log, 0, "log", nullptr, "FILE", "Append a record of the job to FILE (a JSON line)"},
      {OptionId::Replace, 0, "replace", nullptr, nullptr, "Replace an existing imagefile without asking"},
      {OptionId::Quiet, 'q', "quiet", nullptr, nullptr, "Show no progress"},
      {OptionId::Help, 'h', "help", "/?", nullptr, "Show this help"},
      {OptionId::Version, 'V', "version", nullptr, nullptr, "Show the version"},
  };
  return options;
}

std::string OptionHelpText(const OptionSpec& option) {
  return option.text ? option.text : WindowsHelpText(option.slash);
}

LinuxCommandLine ParseLinuxCommandLine(const std::vector<std::string>& args) {
  LinuxCommandLine line;
  line.kind = LinuxCommandLine::SHOW_DESCRIPTION;  // until a job is named
  std::vector<std::string> operands;
  bool help = false, version = false, optionsEnded = false, anyOption = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const OptionSpec* option = nullptr;
    std::string value;
    bool hasValue = false;
    std::string error;
    // An empty argument and a lone "-" are operands, as is everything after "--". Testing for a
    // slash switch here lets a path such as /home/x.img through as an operand.
    if (optionsEnded || arg.empty() || arg == "-" || (arg[0] != '-' && !FindSlash(arg))) {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg.compare(0, 2, "--") == 0) {
      const size_t equals = arg.find('=');
      // Only the first "=" splits: "--log=a=b" has it at index 5, so the name is the 3 characters
      // "log" and the value is "a=b".
      option = FindLong(arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2), &error);
      if (!option) return UsageError(error);
      if (equals != std::string::npos) {
        if (!option->value) return UsageError("option '" + Spelling(*option) + "' takes no value");
        value = arg.substr(equals + 1);
        hasValue = true;
      }
    } else if (arg[0] == '-') {
      // A cluster of short options; one that takes a value ends it.
      for (size_t k = 1; k < arg.size(); ++k) {
        option = FindShort(arg[k]);
        if (!option) return UsageError(std::string("unknown option '-") + arg[k] + "'");
        // The rest of the cluster is the value: "-frx.img" sets force, then reads into "x.img".
        if (option->value && k + 1 < arg.size()) {
          value = arg.substr(k + 1);
          hasValue = true;
          break;
        }
        // The value letter came last, so the option stays set and takes the next argument below,
        // as in "-fr x.img".
        if (option->value) break;
        anyOption = true;
        help = help || option->id == OptionId::Help;
        version = version || option->id == OptionId::Version;
        // Flags are applied here, inside the cluster; clearing the option afterwards keeps the
        // code below from applying the last one again.
        if (!Apply(*option, std::string(), &line)) return UsageError(line.error);
        option = nullptr;
      }
      if (!option) continue;
    } else {
      option = FindSlash(arg);
    }
    if (option->value && !hasValue) {
      // An empty value given as "--log=" counts as present, so it does not get here and does not
      // swallow the next argument.
      if (i + 1 >= args.size()) return UsageError("option '" + arg + "' needs " + option->value);
      // An option in its place is a value forgotten ("/d /w x.img"); such
      // a text is given as --description=/w.
      if (IsOption(args[i + 1]))
        return UsageError("option '" + arg + "' needs " + option->value + ", not the option '" + args[i + 1] + "'");
      // Moves the loop past the value, so it is not parsed again as an option or operand.
      value = args[++i];
      hasValue = true;
    }
    anyOption = true;
    help = help || option->id == OptionId::Help;
    version = version || option->id == OptionId::Version;
    if (!Apply(*option, value, &line)) return UsageError(line.error);
  }
  // Help wins over version, and both drop whatever else was given. An error inside the loop has
  // already returned by now, so "-h --bogus" is still a usage error.
  if (help || version) {
    LinuxCommandLine request;
    request.kind = help ? LinuxCommandLine::HELP : LinuxCommandLine::VERSION;
    return request;
  }
  // Checked before --info, so --info with --log gets this message.
  if (!line.logPath.empty() && !IsJob(line.kind))
    return UsageError("option '--log' records a job: a read (-r), a write (-w) or a compare (--compare)");
  if (line.info) {
    if (IsJob(line.kind)) return UsageError("option '--info' is a question of its own, not part of a job");
    if (operands.size() != 1) return UsageError("option '--info' needs one IMAGE");
    line.kind = LinuxCommandLine::INFO;
    line.imagePath = operands.front();
    return line;
  }
  const bool job = IsJob(line.kind);
  if (job && !operands.empty()) return UsageError("unexpected argument '" + operands.front() + "'");
  // A valid --info has returned above, so --json has nothing to apply to here, with or without a
  // job.
  if (line.json) return UsageError("option '--json' goes with --info");
  if (job) return line;
  // No job: a lone image is described; anything else is incomplete.
  if (!anyOption && operands.size() == 1) {
    line.imagePath = operands.front();
    return line;
  }
  // Without options the first operand could be the image, so the second is the one reported.
  if (operands.size() > 1 && !anyOption) return UsageError("unexpected argument '" + operands[1] + "'");
  // Options without a job leave no use for an operand: "-f x.img" ends here.
  if (!operands.empty()) return UsageError("unexpected argument '" + operands.front() + "'");
  return UsageError("no job given: read with -r IMAGE or write with -w IMAGE");
}

std::string OptionsUsageText() {
  std::string text =
      "Usage: diskwright [OPTION]... -r IMAGE   read the floppy into IMAGE\n"
      "  or:  diskwright [OPTION]... -w IMAGE   write IMAGE to the floppy\n"
      "  or:  diskwright [OPTION]... --compare IMAGE   compare the floppy with IMAGE\n"
      "  or:  diskwright --info [--json] IMAGE  show what IMAGE holds\n"
      "  or:  diskwright IMAGE                  show the description of IMAGE\n"
      "Every option also has the form of the Windows program's switch where it\n"
      "shows one (/r IMAGE, /f ...); switches compare without regard to case.\n"
      "\nOptions:\n";
  for (const OptionSpec& option : LinuxOptions()) {
    // Six blanks are as wide as "  -r, ", which keeps the long names in one column.
    std::string names = option.shortName ? std::string("  -") + option.shortName + ", " : std::string("      ");
    names += std::string("--") + option.longName;
    if (option.value) names += std::string(" ") + option.value;
    if (option.slash) names += std::string(", ") + option.slash + (option.value ? std::string(" ") + option.value : "");
    // Leaves at least two blanks before the text. The description entry has 33 characters and is
    // padded to 35; a name of 34 or more gets two blanks and runs past the column.
    if (names.size() + 1 < kTextColumn) names.resize(kTextColumn, ' ');
    else names += "  ";
    text += names + OptionHelpText(option) + "\n";
  }
  // Closes with the last Windows help line, so that list must not be empty.
  text += "\n" + CommandLineHelpLines().back() + "\n";
  return text;
}

}  // namespace dw
