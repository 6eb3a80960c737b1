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

LinuxCommandLine Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "diskwright");
  return ParseLinuxCommandLine(args);
}

// The flags of a parse as one text, for comparing rows.
std::string Flags(const LinuxCommandLine& line) {
  std::string flags;
  if (line.driveB) flags += "b";
  if (line.force) flags += "f";
  if (line.bell) flags += "s";
  if (line.emergency) flags += "e";
  if (line.compatible) flags += "c";
  if (!line.verify) flags += "N";
  if (line.json) flags += "j";
  if (!line.logPath.empty()) flags += "L" + line.logPath;
  if (line.replace) flags += "R";
  if (line.quiet) flags += "q";
  return flags;
}

TEST(LinuxOptions, EachOptionAndItsSwitchMeanTheSame) {
  struct Case {
    std::vector<std::string> args;
    Kind kind;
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
  };
  for (const Case& c : cases) {
    const LinuxCommandLine line = Parse(c.args);
    std::string name;
    for (const std::string& a : c.args) name += a + " ";
    EXPECT_EQ(line.kind, c.kind) << name << line.error;
    if (line.kind == Kind::USAGE_ERROR) continue;
    EXPECT_EQ(line.imagePath, c.image) << name;
    EXPECT_EQ(line.description, c.description) << name;
    EXPECT_EQ(Flags(line), c.flags) << name;
  }
}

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
      {{"--re", "x.img"}, "option '--re' is ambiguous"},
      {{"--force=yes", "-r", "x.img"}, "option '--force' takes no value"},
      {{"/d", "/w", "/r", "a.img"}, "option '/d' needs TEXT, not the option '/w'"},
      {{"/w", "a.img", "/r", "b.img"}, "only one job at a time: a read (-r), a write (-w) or a compare (--compare)"},
      {{"--compare", "a.img", "-w", "b.img"},
       "only one job at a time: a read (-r), a write (-w) or a compare (--compare)"},
      {{"--compare"}, "option '--compare' needs IMAGE"},
      {{"--info"}, "option '--info' needs one IMAGE"},
      {{"--info", "a.img", "b.img"}, "option '--info' needs one IMAGE"},
      {{"--info", "a.img", "-r", "b.img"}, "option '--info' is a question of its own, not part of a job"},
      {{"--json", "-r", "b.img"}, "option '--json' goes with --info"},
      {{"--json", "b.img"}, "option '--json' goes with --info"},
      {{"--log", "jobs.log", "--info", "b.img"},
       "option '--log' records a job: a read (-r), a write (-w) or a compare (--compare)"},
      {{"--log", "jobs.log", "b.img"},
       "option '--log' records a job: a read (-r), a write (-w) or a compare (--compare)"},
      {{"-r", "x.img", "--log"}, "option '--log' needs FILE"},
  };
  for (const Case& c : cases) {
    const LinuxCommandLine line = Parse(c.args);
    std::string name;
    for (const std::string& a : c.args) name += a + " ";
    EXPECT_EQ(line.kind, Kind::USAGE_ERROR) << name;
    EXPECT_EQ(line.error, c.error) << name;
  }
}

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
    const OptionSpec* found = nullptr;
    for (const OptionSpec& option : LinuxOptions())
      if (option.slash && std::string(option.slash) == c.slash) found = &option;
    ASSERT_NE(found, nullptr) << c.slash;
    EXPECT_EQ(OptionHelpText(*found), c.text) << c.slash;
  }
  for (const OptionSpec& option : LinuxOptions()) EXPECT_NE(OptionHelpText(option), "") << option.longName;
  EXPECT_EQ(OptionsUsageText().find("<program>"), std::string::npos);
}

}  // namespace
}  // namespace dw
