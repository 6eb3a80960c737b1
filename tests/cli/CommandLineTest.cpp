// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "CommandLine.h"

namespace dw {
namespace {

// Tests the command line through tables of argument lists, in which element 0 stands for the
// program name. ParseSwitches applies switches to a Settings object that ResetForCommandLine has
// prepared, while FindCommandLineJob looks for the job, its path and a batch's folder and form on
// its own. The two are separate scans and can see the same words differently: in "/d /w /r a.img"
// the first takes "/w" as the description, the second reports a write job with the path "/r".
TEST(CommandLine, SwitchesApplyInOrderUntilTheFirstNonSwitch) {
  struct Case {
    std::vector<std::string> args;
    // 0 when the switches name a job with its argument, otherwise -1. Switches met before a
    // failure stay applied: "/s" alone gives -1 and still leaves Sound at 1.
    int result;
    std::string drive, description;
    int suppress, sound, emergency, compatible;
  } cases[] = {
      {{"p", "/R", "a.imz", "/D", "text"}, 0, "A:", "text", 0, 0, 0, 0},
      {{"p", "/b", "/f", "/s", "/e", "/c", "/w", "x.img"}, 0, "B:", "", 1, 1, 1, 1},
      {{"p", "/d", "one", "/d", "two", "/r", "x.img"}, 0, "A:", "two", 0, 0, 0, 0},
      {{"p", "/s"}, -1, "A:", "", 0, 1, 0, 0},
      {{"p", "/w"}, -1, "A:", "", 0, 0, 0, 0},
      {{"p", "x", "/w", "a.img"}, -1, "A:", "", 0, 0, 0, 0},
      {{"p", "/r", "a.img", "junk", "/b"}, 0, "A:", "", 0, 0, 0, 0},  // /b after junk is not applied
      {{"p", "/d"}, -1, "A:", "", 0, 0, 0, 0},
      {{"p", "/d", "/w", "/r", "a.img"}, 0, "A:", "/w", 0, 0, 0, 0},
      {{"p", "/batch", "box.txt", "/into", "box", "/form", "imz", "/b", "/e"}, 0, "B:", "", 0, 0, 1, 0},
      {{"p", "/into", "box", "/f"}, -1, "A:", "", 1, 0, 0, 0},  // a folder alone names no job
      {{"p", "/batch"}, -1, "A:", "", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Settings settings;
    // Starts at 1 so that the reset has something to clear; the cases without /s then expect 0.
    settings.Sound = 1;
    ResetForCommandLine(settings);
    std::string description;
    EXPECT_EQ(ParseSwitches(c.args, settings, &description), c.result) << c.args[1];
    EXPECT_EQ(settings.FDLetter, c.drive);
    EXPECT_EQ(description, c.description);
    EXPECT_EQ(settings.Suppress, c.suppress);
    EXPECT_EQ(settings.Sound, c.sound);
    EXPECT_EQ(settings.Emergency, c.emergency);
    EXPECT_EQ(settings.Compatible, c.compatible);
  }
}

// The Windows program's Verify setting: kept as stored by a command-line
// run, turned on for the run by /v.
TEST(CommandLine, VerifyIsTheStoredSettingUnlessSlashVTurnsItOn) {
  struct Case {
    std::vector<std::string> args;
    // The stored value before the reset, and the value after parsing.
    int stored, verify;
  } cases[] = {
      {{"p", "/w", "a.img"}, 1, 1},
      {{"p", "/w", "a.img"}, 0, 0},
      {{"p", "/w", "a.img", "/v"}, 0, 1},
      {{"p", "/V", "/w", "a.img"}, 0, 1},
      {{"p", "/w", "a.img", "junk", "/v"}, 0, 0},  // after junk: not applied
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.Verify = c.stored;
    // Has to follow the assignment above: the point is that the reset leaves Verify alone,
    // although it clears Sound.
    ResetForCommandLine(settings);
    std::string description;
    EXPECT_EQ(ParseSwitches(c.args, settings, &description), 0);
    EXPECT_EQ(settings.Verify, c.verify) << c.args.back() << " stored " << c.stored;
  }
}

TEST(CommandLine, TheFirstJobSwitchCounts) {
  struct Case {
    std::vector<std::string> args;
    // The leftmost job switch that has a word after it wins, in either letter case. A job switch
    // at the end of the line has no argument and gives None with an empty path.
    JobSwitch kind;
    std::string path;
  } cases[] = {
      {{"p", "/w", "a.img", "/r", "b.img"}, JobSwitch::Write, "a.img"},
      {{"p", "/d", "/w", "/r", "a.img"}, JobSwitch::Write, "/r"},
      {{"p", "/R", "x.imz"}, JobSwitch::Read, "x.imz"},
      {{"p", "/r"}, JobSwitch::None, ""},
      {{"p", "/s"}, JobSwitch::None, ""},
      {{"p", "/e", "/BATCH", "box.txt", "/into", "D:\\box"}, JobSwitch::Batch, "box.txt"},
      {{"p", "/batch", "box.txt", "/r", "a.img"}, JobSwitch::Batch, "box.txt"},
      {{"p", "/into", "box", "/batch"}, JobSwitch::None, ""},
  };
  for (const Case& c : cases) {
    // No Settings and no reset are needed here, as the job is found from the arguments alone.
    CommandLineJob job = FindCommandLineJob(c.args);
    EXPECT_EQ(job.kind, c.kind) << c.args[1];
    EXPECT_EQ(job.imagePath, c.path) << c.args[1];
  }
}

// A batch's folder and form are found wherever they stand; the form is img
// unless /form names another, and a batch without /into has no folder.
TEST(CommandLine, ABatchTakesItsFolderAndForm) {
  struct Case {
    std::vector<std::string> args;
    // An /into with no word after it counts as absent, so the folder is empty while the job is
    // still a batch.
    std::string folder, form;
  } cases[] = {
      {{"p", "/batch", "box.txt", "/into", "box"}, "box", "img"},
      {{"p", "/Into", "C:\\box 12", "/FORM", "exe", "/batch", "box.txt"}, "C:\\box 12", "exe"},
      {{"p", "/batch", "box.txt", "/form", "imz"}, "", "imz"},
      {{"p", "/batch", "box.txt", "/into"}, "", "img"},
  };
  for (const Case& c : cases) {
    const CommandLineJob job = FindCommandLineJob(c.args);
    // The job must be a batch even where /into and /form come before /batch; their order has no
    // effect on the result.
    EXPECT_EQ(job.kind, JobSwitch::Batch) << c.args[2];
    EXPECT_EQ(job.intoFolder, c.folder) << c.args[2];
    EXPECT_EQ(job.form, c.form) << c.args[2];
  }
}

}  // namespace
}  // namespace dw
