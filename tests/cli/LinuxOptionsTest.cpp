// SPDX-License-Identifier: MIT
// The Linux command line: every GNU option and its slash switch, values,
// "--", and the usage errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LinuxOptions.h"

namespace dw {
namespace {

using Kind = LinuxCommandLine::Kind;

// Gives the parser an argument list shaped like argv: the program name first, then the row's own
// words, so {"-r", "x.img"} goes in as {"diskwright", "-r", "x.img"}. The vector is taken by value
// because the insert changes it, which leaves the table row intact for the failure message built
// from it afterwards.
LinuxCommandLine Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "diskwright");
  return ParseLinuxCommandLine(args);
}

// The flags of a parse as one text, for comparing rows.
std::string Flags(const LinuxCommandLine& line) {
  // Letters are appended in the fixed order of the lines below, not in command line order, so an
  // expected text must follow this order too. The row with --wai before --drive /dev/fd1 still
  // gives "D/dev/fd1W". Fields without a line here, such as retries, resume, dfxml and deleted,
  // make no difference to the text, so a new flag needs a letter before the rows of the first
  // table can tell it apart.
  std::string flags;
  if (line.driveB) flags += "b";
  if (line.force) flags += "f";
  if (line.bell) flags += "s";
  if (line.emergency) flags += "e";
  if (line.compatible) flags += "c";
  // This letter is inverted: it marks verification that is turned off. A plain row expecting ""
  // therefore also requires verify to be on by default, for reads as well as writes.
  if (!line.verify) flags += "N";
  if (line.json) flags += "j";
  // The path follows its letter with no separator, so -b with --log jobs.log reads "bLjobs.log".
  if (!line.logPath.empty()) flags += "L" + line.logPath;
  if (line.replace) flags += "R";
  if (line.quiet) flags += "q";
  // One D for each entry, in list order. In a read, a drive given as b: shows up as the letter b
  // from driveB instead, and A: leaves no trace at all, as the default drive.
  for (const std::string& drive : line.drives) flags += "D" + drive;
  if (line.wait) flags += "W";
  return flags;
}

// The rows also pin the finer rules of parsing. A long option may be cut short while it stays
// unique (--rea, --no-v), short options may be bundled (-bfsecq) or carry their value attached
// (-rx.img), and slash switches ignore case while -v and -V differ. Of --verify and --no-verify
// the last one given wins. A word such as /home/me/x.img is a path although it starts with a
// slash, and --help beside a read leaves the image path empty.
TEST(LinuxOptions, EachOptionAndItsSwitchMeanTheSame) {
  struct Case {
    std::vector<std::string> args;
    Kind kind;
    // Expected values after the kind; flags is written in the notation of Flags(). Rows that
    // expect a usage error leave all three empty, since they are not compared there.
    std::string image, description, flags;
  } cases[] = {
      {{"-r", "x.img"}, Kind::READ, "x.img", "", ""},
      {{"--read", "x.img"}, Kind::READ, "x.img", "", ""},
      {{"--read=x.img"}, Kind::READ, "x.img", "", ""},
      {{"-rx.img"}, Kind::READ, "x.img", "", ""},
      {{"/r", "x.img"}, Kind::READ, "x.img", "", ""},
      {{"/R", "x.img"}, Kind::READ, "x.img", "", ""},
      {{"--rea", "x.img"}, Kind::READ, "x.img", "", ""},
      {{"-w", "y.imz"}, Kind::WRITE, "y.imz", "", ""},
      {{"--write", "y.imz"}, Kind::WRITE, "y.imz", "", ""},
      {{"/w", "y.imz"}, Kind::WRITE, "y.imz", "", ""},
      {{"-r", "x.img", "-d", "Tax 1994"}, Kind::READ, "x.img", "Tax 1994", ""},
      {{"-r", "x.img", "--description", "Tax 1994"}, Kind::READ, "x.img", "Tax 1994", ""},
      {{"-r", "x.img", "--description=/w"}, Kind::READ, "x.img", "/w", ""},
      {{"/d", "Tax 1994", "/r", "x.img"}, Kind::READ, "x.img", "Tax 1994", ""},
      {{"-r", "x.img", "-b", "-f", "-s", "-e", "-c", "-q"}, Kind::READ, "x.img", "", "bfsecq"},
      {{"-bfsecq", "-r", "x.img"}, Kind::READ, "x.img", "", "bfsecq"},
      {{"-r", "x.img", "--drive-b", "--force", "--bell", "--emergency", "--compatible", "--quiet"}, Kind::READ,
       "x.img", "", "bfsecq"},
      {{"/r", "x.img", "/b", "/f", "/s", "/e", "/c"}, Kind::READ, "x.img", "", "bfsec"},
      {{"-w", "y.img", "-v", "--replace"}, Kind::WRITE, "y.img", "", "R"},
      {{"-w", "y.img", "--verify"}, Kind::WRITE, "y.img", "", ""},
      {{"/w", "y.img", "/V"}, Kind::WRITE, "y.img", "", ""},
      {{"-w", "y.img", "--no-verify"}, Kind::WRITE, "y.img", "", "N"},
      {{"-w", "y.img", "--no-v"}, Kind::WRITE, "y.img", "", "N"},
      {{"--no-verify", "-w", "y.img", "/v"}, Kind::WRITE, "y.img", "", ""},
      {{"-v", "-w", "y.img", "--no-verify"}, Kind::WRITE, "y.img", "", "N"},
      {{"--compare", "y.imz"}, Kind::COMPARE, "y.imz", "", ""},
      {{"--compare=y.imz", "-b", "--log", "jobs.log"}, Kind::COMPARE, "y.imz", "", "bLjobs.log"},
      {{"-r", "x.img", "--log=/var/log/dw.jsonl"}, Kind::READ, "x.img", "", "L/var/log/dw.jsonl"},
      {{"--info", "y.imz"}, Kind::INFO, "y.imz", "", ""},
      {{"--json", "--info", "y.exe"}, Kind::INFO, "y.exe", "", "j"},
      {{"--info", "--json", "--", "-y.img"}, Kind::INFO, "-y.img", "", "j"},
      {{"-fr", "x.img"}, Kind::READ, "x.img", "", "f"},
      {{"-r", "--", "-x.img"}, Kind::USAGE_ERROR, "", "", ""},
      {{"-f", "--", "-x.img"}, Kind::USAGE_ERROR, "", "", ""},
      {{"-r", "-", "-f"}, Kind::READ, "-", "", "f"},
      {{"/home/me/x.img"}, Kind::SHOW_DESCRIPTION, "/home/me/x.img", "", ""},
      {{"--", "-x.img"}, Kind::SHOW_DESCRIPTION, "-x.img", "", ""},
      {{"--help"}, Kind::HELP, "", "", ""},
      {{"-h"}, Kind::HELP, "", "", ""},
      {{"/?"}, Kind::HELP, "", "", ""},
      {{"-r", "x.img", "--help"}, Kind::HELP, "", "", ""},
      {{"--version"}, Kind::VERSION, "", "", ""},
      {{"-V"}, Kind::VERSION, "", "", ""},
      // --drive is an option of its own, never an abbreviation of --drive-b.
      {{"-r", "x.img", "--drive", "/dev/sdb"}, Kind::READ, "x.img", "", "D/dev/sdb"},
      {{"--drive=/dev/disk/by-id/usb-TEAC_FD-05PUB-0:0", "-w", "y.img"}, Kind::WRITE, "y.img", "",
       "D/dev/disk/by-id/usb-TEAC_FD-05PUB-0:0"},
      {{"--drive", "virtual.img", "--compare", "y.img"}, Kind::COMPARE, "y.img", "", "Dvirtual.img"},
      {{"-r", "x.img", "--drive-b"}, Kind::READ, "x.img", "", "b"},
      {{"-r", "x.img", "--drive-"}, Kind::READ, "x.img", "", "b"},
      {{"/r", "x.img", "/B"}, Kind::READ, "x.img", "", "b"},
      {{"-r", "x.img", "--drive", "b:"}, Kind::READ, "x.img", "", "b"},
      {{"-r", "x.img", "--drive=A:"}, Kind::READ, "x.img", "", ""},
      {{"-r", "x.img", "--wait"}, Kind::READ, "x.img", "", "W"},
      {{"--wai", "--compare", "y.img", "--drive", "/dev/fd1"}, Kind::COMPARE, "y.img", "", "D/dev/fd1W"},
      {{"--list-drives"}, Kind::LIST_DRIVES, "", "", ""},
      {{"--list-drives", "--json"}, Kind::LIST_DRIVES, "", "", "j"},
      {{"--json", "--list-d"}, Kind::LIST_DRIVES, "", "", "j"},
  };
  for (const Case& c : cases) {
    const LinuxCommandLine line = Parse(c.args);
    // The arguments joined by spaces, used just to say which row failed, as all rows share the
    // same expectation lines.
    std::string name;
    for (const std::string& a : c.args) name += a + " ";
    EXPECT_EQ(line.kind, c.kind) << name << line.error;
    // After an error the other fields have no agreed content. The test looks at the parsed kind,
    // not the expected one, so a row that fails by surprise reports its kind and error text once
    // and then moves on.
    if (line.kind == Kind::USAGE_ERROR) continue;
    EXPECT_EQ(line.imagePath, c.image) << name;
    EXPECT_EQ(line.description, c.description) << name;
    EXPECT_EQ(Flags(line), c.flags) << name;
  }
}

// Unlike -r and -w, these commands do not need their image right behind them: the first word that
// is not an option is the image, and for --extract the later ones are paths inside it. So --list
// --dfxml -- -a.exe takes -a.exe as the image, and --extract a.img -- -odd takes -odd as a path.
TEST(LinuxOptions, TheFileCommandsTakeTheirImagePathsAndFolder) {
  struct Case {
    std::vector<std::string> args;
    Kind kind;
    std::string image;
    // Expected in the order typed and with the text unchanged. The row with /DOCS shows that a
    // slash word has to match a switch as a whole: it is not read as /d with the value OCS. An
    // empty list goes with an extract that names no paths.
    std::vector<std::string> paths;
    std::string targetDir;
    // Rows fill these by position, so reordering them would still compile while changing what each
    // row expects.
    bool json, dfxml, deleted, replace;
  } cases[] = {
      {{"--list", "a.img"}, Kind::LIST, "a.img", {}, "", false, false, false, false},
      {{"--json", "--list", "a.imz"}, Kind::LIST, "a.imz", {}, "", true, false, false, false},
      {{"--list", "--dfxml", "--", "-a.exe"}, Kind::LIST, "-a.exe", {}, "", false, true, false, false},
      {{"--extract", "a.img", "--to", "out"}, Kind::EXTRACT, "a.img", {}, "out", false, false, false, false},
      {{"--extract", "a.img", "/DOCS", "x.txt", "--to=out", "--deleted", "--replace"}, Kind::EXTRACT, "a.img",
       {"/DOCS", "x.txt"}, "out", false, false, true, true},
      {{"--to", "out", "--extract", "a.img", "--", "-odd"}, Kind::EXTRACT, "a.img", {"-odd"}, "out", false, false,
       false, false},
  };
  for (const Case& c : cases) {
    const LinuxCommandLine line = Parse(c.args);
    std::string name;
    for (const std::string& a : c.args) name += a + " ";
    // The parser's error text is printed with a mismatch, because every row here is meant to
    // parse.
    EXPECT_EQ(line.kind, c.kind) << name << line.error;
    EXPECT_EQ(line.imagePath, c.image) << name;
    EXPECT_EQ(line.paths, c.paths) << name;
    EXPECT_EQ(line.targetDir, c.targetDir) << name;
    EXPECT_EQ(line.json, c.json) << name;
    EXPECT_EQ(line.dfxml, c.dfxml) << name;
    EXPECT_EQ(line.deleted, c.deleted) << name;
    EXPECT_EQ(line.replace, c.replace) << name;
  }
}

// Each row pins the exact message, and where several complaints could apply, which one is given. A
// message about a missing value quotes the option as typed ('/w', '-r', '--read'), while a rule
// about combinations uses the long name, so -d in a batch is reported as '--description'. The
// lists of possibilities for --re, --dr and --d depend on the option names and their order, so
// adding or moving an option that shares such a beginning changes the expected text.
TEST(LinuxOptions, UsageErrorsSayWhat) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{}, "no job given: read with -r IMAGE or write with -w IMAGE"},
      {{"/s"}, "no job given: read with -r IMAGE or write with -w IMAGE"},
      {{"-f", "x.img"}, "unexpected argument 'x.img'"},
      {{"/w"}, "option '/w' needs IMAGE"},
      {{"-r"}, "option '-r' needs IMAGE"},
      {{"--read"}, "option '--read' needs IMAGE"},
      {{"-r", "x.img", "-d"}, "option '-d' needs TEXT"},
      {{"x", "/w", "a.img"}, "unexpected argument 'x'"},
      {{"/r", "x.img", "extra", "/d", "text"}, "unexpected argument 'extra'"},
      {{"a.img", "b.img"}, "unexpected argument 'b.img'"},
      {{"/w", "x.img", "/f", "--verfy"}, "unknown option '--verfy'"},
      {{"-r", "x.img", "-x"}, "unknown option '-x'"},
      {{"--re", "x.img"}, "option '--re' is ambiguous; possibilities: '--read' '--retries' '--replace' '--resume'"},
      {{"--dr", "/dev/sdb", "-r", "x.img"}, "option '--dr' is ambiguous; possibilities: '--drive-b' '--drive'"},
      {{"-r", "x.img", "--d", "text"},
       "option '--d' is ambiguous; possibilities: '--description' '--drive-b' '--drive' '--deleted' '--dfxml'"},
      {{"--drive", "-r", "x.img"}, "option '--drive' needs DEVICE, not the option '-r'"},
      {{"-r", "x.img", "--drive"}, "option '--drive' needs DEVICE"},
      {{"-r", "x.img", "--drive="}, "option '--drive' needs DEVICE: a floppy drive's device or an image file"},
      {{"-r", "x.img", "--drive", ""}, "option '--drive' needs DEVICE: a floppy drive's device or an image file"},
      {{"-r", "x.img", "--drive", "/dev/sdb", "-b"},
       "options '--drive' and '--drive-b' both name the drive: give one of them"},
      {{"-r", "x.img", "--drive", "/dev/sdb", "--drive", "/dev/sdc"},
       "option '--drive' names the one drive of a job: give it once"},
      {{"--wait", "x.img"},
       "option '--wait' waits for the disk of a job: a read (-r), a write (-w) or a compare (--compare)"},
      {{"--list-drives", "-r", "x.img"}, "option '--list-drives' is a question of its own, not part of a job"},
      {{"--list-drives", "x.img"}, "unexpected argument 'x.img'"},
      {{"--force=yes", "-r", "x.img"}, "option '--force' takes no value"},
      {{"/d", "/w", "/r", "a.img"}, "option '/d' needs TEXT, not the option '/w'"},
      {{"/w", "a.img", "/r", "b.img"}, "only one job at a time: a read (-r), a write (-w) or a compare (--compare)"},
      {{"--compare", "a.img", "-w", "b.img"},
       "only one job at a time: a read (-r), a write (-w) or a compare (--compare)"},
      {{"--compare"}, "option '--compare' needs IMAGE"},
      {{"--info"}, "option '--info' needs one IMAGE"},
      {{"--info", "a.img", "b.img"}, "option '--info' needs one IMAGE"},
      {{"--info", "a.img", "-r", "b.img"}, "option '--info' is a question of its own, not part of a job"},
      {{"--json", "-r", "b.img"}, "option '--json' goes with --info, --list or --list-drives"},
      {{"--json", "b.img"}, "option '--json' goes with --info, --list or --list-drives"},
      {{"--list"}, "option '--list' needs IMAGE"},
      {{"--list", "a.img", "b.img"}, "unexpected argument 'b.img'"},
      {{"--list", "--json", "--dfxml", "a.img"}, "options '--json' and '--dfxml' are two answers: give one"},
      {{"--list", "a.img", "--to", "d"}, "option '--to' goes with --extract"},
      {{"--list", "a.img", "--extract"}, "options '--list' and '--extract' are two commands: give one"},
      {{"--list", "a.img", "-w", "b.img"}, "option '--list' is a command of its own, not part of a job"},
      {{"--extract", "a.img"}, "option '--extract' needs --to DIR"},
      {{"--extract", "--to", "d"}, "option '--extract' needs IMAGE"},
      {{"--extract", "a.img", "--to", "d", "--json"}, "options '--json' and '--dfxml' go with --list"},
      {{"--extract", "a.img", "--to"}, "option '--to' needs DIR"},
      {{"--to", "d", "a.img"}, "option '--to' goes with --extract"},
      {{"--deleted", "-r", "a.img"}, "option '--deleted' goes with --extract"},
      {{"--dfxml", "a.img"}, "option '--dfxml' goes with --list"},
      {{"--log", "jobs.log", "--info", "b.img"},
       "option '--log' records a job: a read (-r), a write (-w) or a compare (--compare)"},
      {{"--log", "jobs.log", "b.img"},
       "option '--log' records a job: a read (-r), a write (-w) or a compare (--compare)"},
      {{"-r", "x.img", "--log"}, "option '--log' needs FILE"},
      {{"--batch", "box.txt"}, "option '--batch' needs --into DIR"},
      {{"--batch", "box.txt", "--into", "out", "-r", "x.img"},
       "a batch (--batch) is a job of its own: no -r, -w or --compare beside it"},
      {{"-w", "x.img", "--batch", "box.txt", "--into", "out"},
       "a batch (--batch) is a job of its own: no -r, -w or --compare beside it"},
      {{"--batch", "box.txt", "--into", "out", "extra"}, "unexpected argument 'extra'"},
      {{"--batch", "box.txt", "--into", "out", "-d", "text"},
       "option '--description' is not for a batch: the list gives each disk's"},
      {{"--batch", "box.txt", "--into", "out", "--log", "x.log"},
       "option '--log' is not for a batch: its records go to DIR/session.jsonl"},
      {{"--batch", "box.txt", "--into", "out", "-e", "--form", "imz"},
       "an emergency read (-e) saves only the form img"},
      {{"--batch", "box.txt", "--into", "out", "--form", "zip"}, "invalid image form 'zip': img, imz or exe"},
      {{"--batch", "box.txt", "--into", "out", "--drive", "A:", "--drive", "B:", "--drive", "/dev/sdb"},
       "at most two drives (--drive) for a batch"},
      {{"-r", "x.img", "--into", "out"}, "option '--into' goes with --batch"},
      {{"-r", "x.img", "--bag"}, "option '--bag' goes with --batch"},
      {{"-r", "x.img", "--form", "img"}, "option '--form' goes with --batch (a single image's form is its extension)"},
      {{"-w", "x.img", "--resume"}, "option '--resume' goes with a read (-r) or --batch"},
  };
  for (const Case& c : cases) {
    const LinuxCommandLine line = Parse(c.args);
    std::string name;
    for (const std::string& a : c.args) name += a + " ";
    // Both checks go on after a failure, so a row that parses by mistake also shows the message it
    // lacked.
    EXPECT_EQ(line.kind, Kind::USAGE_ERROR) << name;
    EXPECT_EQ(line.error, c.error) << name;
  }
}

// A batch has rules that differ from a single read: it accepts two drives where a read accepts
// one, and it takes its images from a list file and a target folder instead of -r.
TEST(LinuxOptions, ABatchAndItsOptions) {
  const LinuxCommandLine line = Parse({"--batch", "box.txt", "--into=out", "--bag", "--resume", "-e", "-t", "5",
                                       "--drive", "A:", "--drive", "/dev/sdb", "--replace"});
  // Stops the test here if the parse failed, since the fields below would then only add noise to
  // the one useful message.
  ASSERT_EQ(line.kind, Kind::BATCH) << line.error;
  EXPECT_EQ(line.batchList, "box.txt");
  EXPECT_EQ(line.intoFolder, "out");
  EXPECT_TRUE(line.bag && line.resume && line.emergency && line.replace);
  EXPECT_EQ(line.retries, 5);
  // No --form was given, so this is the default. It also has to be img for this command line to
  // pass, as -e refuses the other forms in a batch.
  EXPECT_EQ(line.form, "img");
  // Both names are kept as typed and in order. A: stays an entry here, whereas in a single read it
  // leaves the list empty.
  EXPECT_EQ(line.drives, (std::vector<std::string>{"A:", "/dev/sdb"}));
  EXPECT_EQ(Parse({"--batch", "box.txt", "--into", "out", "--form", "exe"}).form, "exe");
  // Resuming is not limited to batches: a read takes it too, while a write is refused.
  EXPECT_EQ(Parse({"-r", "x.img", "-e", "--resume"}).resume, true);
}

// Reads the option table itself rather than a parsed command line, so it guards the help output
// and not the parsing.
TEST(LinuxOptions, SwitchesOfTheWindowsProgramKeepItsHelpTexts) {
  struct Case {
    const char* slash;
    const char* text;
  } cases[] = {
      {"/r", "Read floppy and save to imagefile"}, {"/w", "Write floppy from imagefile"},
      {"/d", "Add description to imagefile"},      {"/b", "Use B: floppy drive instead of A:"},
      {"/s", "Play sound when operation is done"}, {"/e", "Emergency read mode"},
      {"/c", "Create compatible IMG files"},
  };
  for (const Case& c : cases) {
    // Reset for each row, so a match from the row before cannot stand in for a switch that is
    // gone.
    const OptionSpec* found = nullptr;
    // Some options have no slash form and hold a null pointer there. The check must come before
    // the std::string is built, because constructing one from null is undefined. The scan has no
    // break, so if two options shared a switch the later one would be compared.
    for (const OptionSpec& option : LinuxOptions())
      if (option.slash && std::string(option.slash) == c.slash) found = &option;
    // Has to be an assertion that ends the test, because the next line dereferences the pointer.
    ASSERT_NE(found, nullptr) << c.slash;
    EXPECT_EQ(OptionHelpText(*found), c.text) << c.slash;
  }
  // Covers the whole table, including options without a slash switch, so a new option without a
  // help text fails here under its long name.
  for (const OptionSpec& option : LinuxOptions()) EXPECT_NE(OptionHelpText(option), "") << option.longName;
  // The usage text must come out with its program name filled in; npos means the placeholder is
  // nowhere in it.
  EXPECT_EQ(OptionsUsageText().find("<program>"), std::string::npos);
}

}  // namespace
}  // namespace dw
