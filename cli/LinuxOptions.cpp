// SPDX-License-Identifier: MIT
#include "LinuxOptions.h"

#include <algorithm>

#include "CommandLine.h"
#include "FileNames.h"
#include "Settings.h"

namespace dw {

namespace {

// The longest lead, "  -d, --description TEXT, /d TEXT", is 33 characters wide. With its two
// blanks the text begins exactly here, so a longer name or placeholder would push its own entry's
// text out of line.
constexpr size_t kTextColumn = 35;

// The Windows help line of a switch ("/w <imagefile>\t\tWrite floppy ..."),
// without the switch and its placeholder.
std::string WindowsHelpText(const char* slash) {
  // A null slash cannot become a string, so a table entry without help text of its own must have a
  // switch.
  const std::string name = slash;
  for (const std::string& line : CommandLineHelpLines()) {
    if (line.compare(0, name.size(), name) != 0 || line.size() == name.size()) continue;
    // The switch has to end here: "/b" is also the beginning of a "/batch" line, whose text
    // belongs to another option.
    if (line[name.size()] != ' ' && line[name.size()] != '\t') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) return std::string();
    // The first tab ends the switch and its placeholder, and the run of tabs after it is skipped,
    // so the text begins at its first letter however many tabs align it. A line without a tab
    // gives an empty text.
    return line.substr(line.find_first_not_of('\t', tab));
  }
  return std::string();
}

// The option a long name names: the option of exactly that name, else the
// only one that begins with it (as getopt_long takes an abbreviation). A
// beginning that more than one option shares is refused with every
// candidate named, so an abbreviation never reaches an option the user did
// not mean ("--dr" could be --drive or --drive-b).
const OptionSpec* FindLong(const std::string& name, std::string* error) {
  std::vector<const OptionSpec*> candidates;
  for (const OptionSpec& option : LinuxOptions()) {
    const std::string longName = option.longName;
    // An exact name wins at once, even where it begins a longer one. Otherwise "--drive" and
    // "--list" would be ambiguous beside "--drive-b" and "--list-drives".
    if (longName == name) return &option;
    // Every name begins with the empty one, so "--=x" is kept from matching the whole table and is
    // reported as unknown.
    if (!name.empty() && longName.compare(0, name.size(), name) == 0) candidates.push_back(&option);
  }
  // "--em" leaves emergency alone and is taken for it; "--ver" leaves both verify and version and
  // falls through to the refusal below.
  if (candidates.size() == 1) return candidates.front();
  if (candidates.empty()) {
    *error = "unknown option '--" + name + "'";
    return nullptr;
  }
  *error = "option '--" + name + "' is ambiguous; possibilities:";
  for (const OptionSpec* option : candidates) *error += std::string(" '--") + option->longName + "'";
  return nullptr;
}

// Letters compare with regard to case, unlike the slash switches: -v is verify and -V is version.
// Null when no option has the letter.
const OptionSpec* FindShort(char name) {
  for (const OptionSpec& option : LinuxOptions())
    if (option.shortName == name) return &option;
  return nullptr;
}

// Entries without a switch hold nullptr and are passed over before the comparison. The parser also
// uses the null result to tell a path such as /home/x.img from a switch.
const OptionSpec* FindSlash(const std::string& arg) {
  for (const OptionSpec& option : LinuxOptions())
    if (option.slash && IsSwitch(arg, option.slash)) return &option;
  return nullptr;
}

// True for an argument that names one of the options exactly.
bool IsOption(const std::string& arg) {
  // Abbreviations, clusters and the "--name=value" form do not count here, so after -d the
  // argument "--descr" is taken as the text while "--description" is refused as a forgotten value.
  if (FindSlash(arg)) return true;
  for (const OptionSpec& option : LinuxOptions()) {
    if (option.shortName && arg == std::string("-") + option.shortName) return true;
    if (arg == std::string("--") + option.longName) return true;
  }
  return false;
}

// Messages built with this show the full name even when the user typed an abbreviation.
std::string Spelling(const OptionSpec& option) {
  return std::string("--") + option.longName;
}

// Tells whether a job option has been applied yet. The other commands are held as flags while the
// arguments are read and set the kind only at the end, so a line with --info or --list alone is no
// job here.
bool IsJob(LinuxCommandLine::Kind kind) {
  return kind == LinuxCommandLine::READ || kind == LinuxCommandLine::WRITE || kind == LinuxCommandLine::COMPARE ||
         kind == LinuxCommandLine::BATCH;
}

// Applies one option (with its value when it takes one). False for a
// second job.
bool Apply(const OptionSpec& option, const std::string& value, LinuxCommandLine* line) {
  switch (option.id) {
    case OptionId::Read:
    case OptionId::Write:
    case OptionId::Compare:
    case OptionId::Batch: {
      // The kind doubles as the mark that a job was already named, so a second one is refused even
      // when it repeats the first, as in "-r a.img -r b.img". Without this the later image would
      // silently replace the earlier.
      if (IsJob(line->kind)) {
        line->error = line->kind == LinuxCommandLine::BATCH || option.id == OptionId::Batch
                          ? "a batch (--batch) is a job of its own: no -r, -w or --compare beside it"
                          : "only one job at a time: a read (-r), a write (-w) or a compare (--compare)";
        return false;
      }
      // The table's command column supplies the kind, so the four job options share this code and
      // differ only in where the value goes: the list for a batch, the image path for the rest.
      line->kind = option.command;
      (option.id == OptionId::Batch ? line->batchList : line->imagePath) = value;
      return true;
    }
    case OptionId::Into: line->intoFolder = value; return true;
    case OptionId::Bag: line->bag = true; return true;
    case OptionId::Form: {
      // The comparison is exact, so "IMG" is refused.
      if (value != "img" && value != "imz" && value != "exe") {
        line->error = "invalid image form '" + value + "': img, imz or exe";
        return false;
      }
      line->form = value;
      // The form is "img" by default, so its value cannot show whether --form was given.
      // BatchProblem needs to know that to refuse the option outside a batch.
      line->formGiven = true;
      return true;
    }
    case OptionId::Description: line->description = value; return true;
    case OptionId::Retries: {
      // At most two characters, all digits: that refuses signs, blanks and an empty value, and
      // keeps std::stoi from throwing on text or on a number too large. "07" is read as 7, while
      // "007" is refused for its length.
      const bool number = !value.empty() && value.size() <= 2 && value.find_first_not_of("0123456789") == std::string::npos;
      if (!number || std::stoi(value) > kMaxRetries) {
        line->error = "invalid number of retries '" + value + "': a whole number from 0 to " + std::to_string(kMaxRetries);
        return false;
      }
      line->retries = std::stoi(value);
      return true;
    }
    case OptionId::DriveB: line->driveB = true; return true;
    case OptionId::Drive: {
      // An empty value can arrive as "--drive=" or as an empty argument. It is refused here
      // because a stored empty name would count as a drive in the later checks.
      if (value.empty()) {
        line->error = "option '--drive' needs DEVICE: a floppy drive's device or an image file";
        return false;
      }
      // Kept as given: a batch takes several, a single job one (checked
      // once the whole line is known).
      line->drives.push_back(value);
      return true;
    }
    case OptionId::Force: line->force = true; return true;
    case OptionId::Bell: line->bell = true; return true;
    case OptionId::Emergency: line->emergency = true; return true;
    case OptionId::Compatible: line->compatible = true; return true;
    case OptionId::Verify: line->verify = true; return true;
    // Shares its field with --verify, so of the two the one given last decides.
    case OptionId::NoVerify: line->verify = false; return true;
    // This flag and those of --list, --extract and --list-drives leave the kind alone. The parser
    // turns them into a kind once the whole line is known, which lets it report combinations
    // whatever their order.
    case OptionId::Info: line->info = true; return true;
    case OptionId::List: line->list = true; return true;
    case OptionId::Extract: line->extract = true; return true;
    case OptionId::To: line->targetDir = value; return true;
    case OptionId::Deleted: line->deleted = true; return true;
    case OptionId::Json: line->json = true; return true;
    case OptionId::ListDrives: line->listDrives = true; return true;
    case OptionId::Wait: line->wait = true; return true;
    case OptionId::Dfxml: line->dfxml = true; return true;
    case OptionId::Log: line->logPath = value; return true;
    case OptionId::Replace: line->replace = true; return true;
    case OptionId::Resume: line->resume = true; return true;
    case OptionId::Quiet: line->quiet = true; return true;
    // Nothing to store: the parser notes both through the option's command and answers them after
    // the last argument.
    case OptionId::Help:
    case OptionId::Version: return true;
  }
  return true;
}

// What is wrong with the options of a batch, or given without one; empty
// when nothing is.
std::string BatchProblem(const LinuxCommandLine& line) {
  // Checks run in order and the first problem found is the one reported. An empty --into counts as
  // not given, both here and in the batch's own check below.
  const bool batch = line.kind == LinuxCommandLine::BATCH;
  if (!batch) {
    if (!line.intoFolder.empty()) return "option '--into' goes with --batch";
    if (line.bag) return "option '--bag' goes with --batch";
    if (line.formGiven) return "option '--form' goes with --batch (a single image's form is its extension)";
    // The kind is still SHOW_DESCRIPTION for --list, --extract and --info at this point, so
    // --resume is refused beside them too.
    if (line.resume && line.kind != LinuxCommandLine::READ) return "option '--resume' goes with a read (-r) or --batch";
    return std::string();
  }
  if (line.intoFolder.empty()) return "option '--batch' needs --into DIR";
  if (!line.description.empty()) return "option '--description' is not for a batch: the list gives each disk's";
  // The default form already is img, so -e alone passes; it is --form imz or --form exe beside it
  // that is refused.
  if (line.emergency && line.form != "img") return "an emergency read (-e) saves only the form img";
  // No drive at all is allowed here as well.
  if (line.drives.size() > 2) return "at most two drives (--drive) for a batch";
  return std::string();
}

// The one drive of a command that is no batch: a second --drive is refused,
// and A: or B: names the drive as -b does. Empty when the drives are sound.
std::string SingleDrive(LinuxCommandLine* line) {
  if (line->drives.size() > 1) return "option '--drive' names the one drive of a job: give it once";
  // A bare letter and colon is turned into the driveB flag and taken off the list, so that what
  // remains in drives is a device or file name. The length test comes first, so longer names are
  // left as they are.
  if (line->drives.size() == 1 && line->drives.front().size() == 2 && FloppyDriveLetter(line->drives.front()) != 0) {
    line->driveB = line->driveB || FloppyDriveLetter(line->drives.front()) == 'B';
    line->drives.clear();
  }
  // Runs after the letters were cleared: "--drive B: -b" names the same drive twice and passes,
  // whereas "--drive /dev/fd0 -b" is refused.
  if (!line->drives.empty() && line->driveB)
    return "options '--drive' and '--drive-b' both name the drive: give one of them";
  return std::string();
}

// Starts from a fresh command line, so a refused one carries nothing of what was parsed before the
// error, only the kind and the message.
LinuxCommandLine UsageError(const std::string& error) {
  LinuxCommandLine line;
  line.kind = LinuxCommandLine::USAGE_ERROR;
  line.error = error;
  return line;
}

// --list IMAGE or --extract IMAGE [PATH]... --to DIR, each a command of its
// own with its own options.
LinuxCommandLine FileCommand(LinuxCommandLine line, const std::vector<std::string>& operands) {
  // Called with at least one of the two flags set, so a line without --list is an --extract. The
  // command line is a copy, which is completed and returned.
  const char* name = line.list ? "--list" : "--extract";
  if (line.list && line.extract) return UsageError("options '--list' and '--extract' are two commands: give one");
  if (IsJob(line.kind) || line.info)
    return UsageError(std::string("option '") + name + "' is a command of its own, not part of a job");
  if (operands.empty()) return UsageError(std::string("option '") + name + "' needs IMAGE");
  if (line.list) {
    // The first operand is the image, so the second is the one too many.
    if (operands.size() > 1) return UsageError("unexpected argument '" + operands[1] + "'");
    if (line.json && line.dfxml) return UsageError("options '--json' and '--dfxml' are two answers: give one");
    if (!line.targetDir.empty()) return UsageError("option '--to' goes with --extract");
    if (line.deleted) return UsageError("option '--deleted' goes with --extract");
    if (line.replace) return UsageError("option '--replace' does not go with --list");
    line.kind = LinuxCommandLine::LIST;
  } else {
    if (line.targetDir.empty()) return UsageError("option '--extract' needs --to DIR");
    if (line.json || line.dfxml) return UsageError("options '--json' and '--dfxml' go with --list");
    line.kind = LinuxCommandLine::EXTRACT;
    // The operands after the image are the paths. With the image alone the list stays empty, which
    // stands for all files.
    line.paths.assign(operands.begin() + 1, operands.end());
  }
  line.imagePath = operands.front();
  return line;
}

}  // namespace

// Builds the entry in one string and tracks where its last line begins, so the width of that line
// is a subtraction. Words are split at blanks, and a run of blanks in the text comes out as one.
std::string HelpEntry(const std::string& lead, const std::string& text, size_t column) {
  std::string out = lead;
  // A lead of 33 with column 35 skips this and is padded to 35; a lead of 34 gets two blanks and
  // its text begins at 36. An empty lead gets none, so that text at column 0 starts flush left.
  if (out.size() + 2 > column && !out.empty()) out += "  ";
  if (out.size() < column) out.resize(column, ' ');
  size_t lineStart = 0;
  bool first = true;
  for (size_t at = 0; at < text.size();) {
    // For the last word find returns npos, which the minimum turns into the end of the text; the
    // position then moves past the end and the loop stops.
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    // The 1 is the blank before the word: on a line of 70 characters a word of 8 makes 79 and
    // stays, one of 9 makes 80 and wraps. The first word is not wrapped, and a word wider than the
    // room left by the indent is not split.
    if (!first && out.size() - lineStart + 1 + word.size() > kHelpWidth) {
      out += "\n" + std::string(column, ' ');
      // The string now ends with the indent, so stepping back over it gives the character after
      // the line break. The indent thus counts towards the width of the new line.
      lineStart = out.size() - column;
    } else if (!first) {
      out += ' ';
    }
    out += word;
    first = false;
  }
  return out + "\n";
}

// The table is built at the first call and lives until the program ends, so the pointers that the
// Find functions return into it stay valid. Its order is also that of the help and of the
// candidates in an ambiguity message.
const std::vector<OptionSpec>& LinuxOptions() {
  static const std::vector<OptionSpec> options = {
      {OptionId::Read, 'r', "read", "/r", "IMAGE", nullptr, LinuxCommandLine::READ},
      {OptionId::Write, 'w', "write", "/w", "IMAGE", nullptr, LinuxCommandLine::WRITE},
      {OptionId::Description, 'd', "description", "/d", "TEXT", nullptr, LinuxCommandLine::OPTION},
      {OptionId::DriveB, 'b', "drive-b", "/b", nullptr, nullptr, LinuxCommandLine::OPTION},
      {OptionId::Drive, 0, "drive", nullptr, "DEVICE",
       "Use DEVICE as the drive: a floppy device (/dev/fd0, /dev/sdb), an image file, or A: or B:; with --batch given twice, the disks alternate", LinuxCommandLine::OPTION},
      {OptionId::Force, 'f', "force", "/f", nullptr, "No question before a write (an existing image is still asked about)", LinuxCommandLine::OPTION},
      {OptionId::Bell, 's', "bell", "/s", nullptr, nullptr, LinuxCommandLine::OPTION},
      {OptionId::Emergency, 'e', "emergency", "/e", nullptr, nullptr, LinuxCommandLine::OPTION},
      {OptionId::Compatible, 'c', "compatible", "/c", nullptr, nullptr, LinuxCommandLine::OPTION},
      {OptionId::Verify, 'v', "verify", "/v", nullptr, "Verify the floppy after writing it (the default)", LinuxCommandLine::OPTION},
      {OptionId::Retries, 't', "retries", "/t", "N", "Retry passes over unreadable sectors in emergency read mode, 0 to 99 (default 3)", LinuxCommandLine::OPTION},
      {OptionId::NoVerify, 0, "no-verify", nullptr, nullptr, "Do not read the floppy back after writing it", LinuxCommandLine::OPTION},
      {OptionId::Compare, 0, "compare", nullptr, "IMAGE", "Compare the floppy with IMAGE, writing nothing", LinuxCommandLine::COMPARE},
      {OptionId::Info, 0, "info", nullptr, nullptr, "Show what IMAGE holds, with the SHA-256 of its sectors", LinuxCommandLine::INFO},
      {OptionId::List, 0, "list", nullptr, nullptr, "List the files on the disk of IMAGE, with those unreadable sectors hit", LinuxCommandLine::LIST},
      {OptionId::Extract, 0, "extract", nullptr, nullptr, "Copy the files of IMAGE (all, or the PATHs named) into DIR", LinuxCommandLine::EXTRACT},
      {OptionId::To, 0, "to", nullptr, "DIR", "With --extract: the folder the files go into", LinuxCommandLine::OPTION},
      {OptionId::Deleted, 0, "deleted", nullptr, nullptr, "With --extract: deleted files too", LinuxCommandLine::OPTION},
      {OptionId::Json, 0, "json", nullptr, nullptr, "With --info, --list or --list-drives: answer in JSON", LinuxCommandLine::OPTION},
      {OptionId::Dfxml, 0, "dfxml", nullptr, nullptr, "With --list: answer in DFXML, with each file's byte runs", LinuxCommandLine::OPTION},
      {OptionId::ListDrives, 0, "list-drives", nullptr, nullptr,
       "List the floppy drives of this machine, with the disk in each", LinuxCommandLine::LIST_DRIVES},
      {OptionId::Wait, 0, "wait", nullptr, nullptr, "Wait until a disk is in the drive before the job begins; with --batch, read each disk once it is changed in its drive", LinuxCommandLine::OPTION},
      {OptionId::Log, 0, "log", nullptr, "FILE", "Append a record of the job to FILE (a JSON line)", LinuxCommandLine::OPTION},
      {OptionId::Replace, 0, "replace", nullptr, nullptr, "Replace an existing imagefile without asking", LinuxCommandLine::OPTION},
      {OptionId::Resume, 0, "resume", nullptr, nullptr, "In emergency read mode, read only the sectors the image's map names, without asking", LinuxCommandLine::OPTION},
      {OptionId::Quiet, 'q', "quiet", nullptr, nullptr, "Show no progress", LinuxCommandLine::OPTION},
      {OptionId::Batch, 0, "batch", "/batch", "LIST", "Read every disk LIST names (ID, a tab, its description) into --into DIR", LinuxCommandLine::BATCH},
      {OptionId::Into, 0, "into", "/into", "DIR", "With --batch: the folder of the images, their records and manifests", LinuxCommandLine::OPTION},
      {OptionId::Bag, 0, "bag", nullptr, nullptr, "With --batch: make DIR a BagIt bag", LinuxCommandLine::OPTION},
      {OptionId::Form, 0, "form", "/form", "FORM", "With --batch: the images' form, img (the default), imz or exe", LinuxCommandLine::OPTION},
      {OptionId::Help, 'h', "help", "/?", nullptr, "Show this help", LinuxCommandLine::HELP},
      {OptionId::Version, 'V', "version", nullptr, nullptr, "Show the version", LinuxCommandLine::VERSION},
  };
  return options;
}

// The option's own text comes first, which lets an entry differ from the Windows wording although
// it has a switch, as --force and --verify do.
std::string OptionHelpText(const OptionSpec& option) {
  return option.text ? option.text : WindowsHelpText(option.slash);
}

// Works in two stages. The loop sorts the arguments into options, applied at once, and operands,
// kept for later; the checks after it then judge the line as a whole. Their order matters: a
// command that accepts an option returns before the check that refuses that option to the rest. An
// error ends the parse at once, so the first one found is reported.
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
    // Operands are everything after "--", an empty argument, a lone "-", and whatever begins with
    // no dash and is no known switch. The test for empty has to precede the look at the first
    // character.
    if (optionsEnded || arg.empty() || arg == "-" || (arg[0] != '-' && !FindSlash(arg))) {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      // The marker itself is dropped and does not count as an option, so "-- -x.img" still
      // describes the image "-x.img".
      optionsEnded = true;
      continue;
    }
    if (arg.compare(0, 2, "--") == 0) {
      const size_t equals = arg.find('=');
      // In "--form=imz" the sign is at 6, so the name is the 4 characters from 2 and the value
      // begins at 7. The first sign splits, so a value may contain others.
      option = FindLong(arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2), &error);
      if (!option) return UsageError(error);
      if (equals != std::string::npos) {
        if (!option->value) return UsageError("option '" + Spelling(*option) + "' takes no value");
        value = arg.substr(equals + 1);
        // Even an empty value, as in "--to=", counts as given, so the next argument is not taken
        // in its place.
        hasValue = true;
      }
    } else if (arg[0] == '-') {
      // A cluster of short options; one that takes a value ends it.
      for (size_t k = 1; k < arg.size(); ++k) {
        option = FindShort(arg[k]);
        if (!option) return UsageError(std::string("unknown option '-") + arg[k] + "'");
        // The rest of the cluster is the value, whatever its letters: "-rx.img" reads into x.img,
        // and "-t5f" gives the value "5f", which Apply refuses.
        if (option->value && k + 1 < arg.size()) {
          value = arg.substr(k + 1);
          hasValue = true;
          break;
        }
        // The last letter needs a value, so the option is kept and the code below takes the next
        // argument: "-fr x.img" applies -f here and -r there.
        if (option->value) break;
        anyOption = true;
        help = help || option->command == LinuxCommandLine::HELP;
        version = version || option->command == LinuxCommandLine::VERSION;
        if (!Apply(*option, std::string(), &line)) return UsageError(line.error);
        // Marks the flag as done. If the cluster ends this way, the test after the loop goes on to
        // the next argument instead of applying its last flag twice.
        option = nullptr;
      }
      if (!option) continue;
    } else {
      // Not null: an argument without a dash gets this far only because FindSlash found it.
      option = FindSlash(arg);
    }
    if (option->value && !hasValue) {
      if (i + 1 >= args.size()) return UsageError("option '" + arg + "' needs " + option->value);
      // An option in its place is a value forgotten ("/d /w x.img"); such
      // a text is given as --description=/w.
      if (IsOption(args[i + 1]))
        return UsageError("option '" + arg + "' needs " + option->value + ", not the option '" + args[i + 1] + "'");
      // Advancing the index uses the argument up, so the loop does not read it again as an
      // operand.
      value = args[++i];
      hasValue = true;
    }
    anyOption = true;
    help = help || option->command == LinuxCommandLine::HELP;
    version = version || option->command == LinuxCommandLine::VERSION;
    if (!Apply(*option, value, &line)) return UsageError(line.error);
  }
  // Comes before the checks of the whole line, so --help is answered even beside options that do
  // not fit together. An unknown option or a missing value in the loop still wins. The answer is a
  // fresh line, and help goes before version.
  if (help || version) {
    LinuxCommandLine request;
    request.kind = help ? LinuxCommandLine::HELP : LinuxCommandLine::VERSION;
    return request;
  }
  if (!line.logPath.empty() && (!IsJob(line.kind) || line.kind == LinuxCommandLine::BATCH))
    return UsageError(line.kind == LinuxCommandLine::BATCH
                          ? "option '--log' is not for a batch: its records go to DIR/session.jsonl"
                          : "option '--log' records a job: a read (-r), a write (-w) or a compare (--compare)");
  // A batch counts as a job here, so --wait is accepted with it, unlike --log above.
  if (line.wait && !IsJob(line.kind))
    return UsageError(
        "option '--wait' waits for the disk of a job: a read (-r), a write (-w) or a compare (--compare)");
  if (line.kind != LinuxCommandLine::BATCH) {
    // May change the line, turning A: or B: into the flag, so it has to run before any of the
    // returns below hands the line on.
    const std::string driveError = SingleDrive(&line);
    if (!driveError.empty()) return UsageError(driveError);
  }
  if (line.listDrives) {
    if (IsJob(line.kind) || line.info || line.list || line.extract)
      return UsageError("option '--list-drives' is a question of its own, not part of a job");
    if (!operands.empty()) return UsageError("unexpected argument '" + operands.front() + "'");
    line.kind = LinuxCommandLine::LIST_DRIVES;
    return line;
  }
  const std::string batchError = BatchProblem(line);
  if (!batchError.empty()) return UsageError(batchError);
  // Has to come before the next three checks, which refuse options that belong to these two
  // commands.
  if (line.list || line.extract) return FileCommand(line, operands);
  if (!line.targetDir.empty()) return UsageError("option '--to' goes with --extract");
  if (line.deleted) return UsageError("option '--deleted' goes with --extract");
  if (line.dfxml) return UsageError("option '--dfxml' goes with --list");
  if (line.info) {
    if (IsJob(line.kind)) return UsageError("option '--info' is a question of its own, not part of a job");
    if (operands.size() != 1) return UsageError("option '--info' needs one IMAGE");
    line.kind = LinuxCommandLine::INFO;
    // Returning here is what lets --json through, since it is refused to everything that gets
    // further.
    line.imagePath = operands.front();
    return line;
  }
  const bool job = IsJob(line.kind);
  if (job && !operands.empty()) return UsageError("unexpected argument '" + operands.front() + "'");
  if (line.json) return UsageError("option '--json' goes with --info, --list or --list-drives");
  if (job) return line;
  // No job: a lone image is described; anything else is incomplete.
  if (!anyOption && operands.size() == 1) {
    line.imagePath = operands.front();
    return line;
  }
  // Without options the first image alone would have been right, so the second is named. An empty
  // command line passes both checks and ends at the last message.
  if (operands.size() > 1 && !anyOption) return UsageError("unexpected argument '" + operands[1] + "'");
  if (!operands.empty()) return UsageError("unexpected argument '" + operands.front() + "'");
  return UsageError("no job given: read with -r IMAGE or write with -w IMAGE");
}

std::string OptionsUsageText() {
  std::string text =
      "Usage: diskwright [OPTION]... -r IMAGE   read the floppy into IMAGE\n"
      "  or:  diskwright [OPTION]... -w IMAGE   write IMAGE to the floppy\n"
      "  or:  diskwright [OPTION]... --compare IMAGE   compare the floppy with IMAGE\n"
      "  or:  diskwright --info [--json] IMAGE  show what IMAGE holds\n"
      "  or:  diskwright --list-drives [--json] list the floppy drives\n"
      "  or:  diskwright --list [--json|--dfxml] IMAGE   list the files on its disk\n"
      "  or:  diskwright --extract IMAGE [PATH]... --to DIR [--deleted] [--replace]\n"
      "                                         copy its files into DIR\n"
      "  or:  diskwright [OPTION]... --batch LIST --into DIR   read a box of disks\n"
      "  or:  diskwright IMAGE                  show the description of IMAGE\n"
      "Every option also has the form of the Windows program's switch where it\n"
      "shows one (/r IMAGE, /f ...); switches compare without regard to case.\n"
      "\nOptions:\n";
  for (const OptionSpec& option : LinuxOptions()) {
    // Six blanks are as wide as "  -r, ", so the long names line up whether or not there is a
    // letter.
    std::string names = option.shortName ? std::string("  -") + option.shortName + ", " : std::string("      ");
    names += std::string("--") + option.longName;
    if (option.value) names += std::string(" ") + option.value;
    // The placeholder is repeated after the switch, as in "--read IMAGE, /r IMAGE".
    if (option.slash) names += std::string(", ") + option.slash + (option.value ? std::string(" ") + option.value : "");
    text += HelpEntry(names, OptionHelpText(option), kTextColumn);
  }
  // The last line of the Windows help closes this one too. With no lead and column 0 it is wrapped
  // over the full width.
  text += "\n" + HelpEntry("", CommandLineHelpLines().back(), 0);
  return text;
}

}  // namespace dw
