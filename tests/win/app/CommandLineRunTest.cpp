// SPDX-License-Identifier: MIT
// diskwright.exe in command-line mode on Windows 98 (Wine's VWIN32 reads and
// writes the image file behind drive A:): the jobs end to end, the refused
// command lines with their messages and exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "CommandLine.h"
#include "DescriptionTrailer.h"

namespace dw {
namespace apptest {
namespace {

class CommandLineRun : public ::testing::Test {
 protected:
  void SetUp() override {
    MarkVersionAnswered();
    dir_ = WorkFolder("cmdline");
    floppy_ = FloppyImagePath();
    ASSERT_FALSE(floppy_.empty()) << "DW_FLOPPY_A is not set";
    disk_ = PatternDisk(3);
    ASSERT_TRUE(WriteFileBytes(floppy_, disk_));
  }
  std::string Q(const std::string& name) const { return "\"" + dir_ + name + "\""; }

  std::string dir_, floppy_, disk_;
};

// Under Wine the 9x path of diskwright.exe moves no sector data (reads come
// back as zeros, writes leave the image file as it was; Wine resolves the
// request's heap buffer as a segmented address), so the bytes are compared by
// the in-process end-to-end test, not here. What the command line decides is
// checked: the job runs to its end with its description, and the exit code.
TEST_F(CommandLineRun, ReadsTheFloppyIntoAnImzWithItsDescriptionAndWritesItBack) {
  const std::string image = dir_ + "x.imz";
  DeleteFileA(image.c_str());
  {
    Diskwright app;
    ASSERT_TRUE(app.Start("/r " + Q("x.imz") + " /d text /f"));
    EXPECT_EQ(app.ExitCode(60000), 0);
  }
  const std::string bytes = ReadFileBytes(image);
  ASSERT_GT(bytes.size(), 1024u);
  EXPECT_EQ(bytes.compare(0, 3, "BZh"), 0);
  EXPECT_EQ(Bunzip(bytes.substr(0, bytes.size() - 1024)).size(), kFloppyBytes);
  std::string description;
  int sectors = 0;
  QuietSink sink;
  EXPECT_EQ(ReadDescriptionTrailer(image, &description, &sectors, sink), TRAILER_OK);
  EXPECT_EQ(description, "text");
  EXPECT_EQ(sectors, 18);

  // Back to the floppy: no question (/f) and no failure message (either
  // would keep the process waiting); the completion sound (/s) plays to its
  // end before the exit with 0.
  Diskwright app;
  ASSERT_TRUE(app.Start("/w " + Q("x.imz") + " /f /s"));
  EXPECT_EQ(app.ExitCode(60000), 0);

  // Only the first job switch counts.
  const std::string ignored = dir_ + "ignored.img";
  DeleteFileA(ignored.c_str());
  Diskwright both;
  ASSERT_TRUE(both.Start("/W " + Q("x.imz") + " /R " + Q("ignored.img") + " /F"));
  EXPECT_EQ(both.ExitCode(60000), 0);
  EXPECT_FALSE(FileExists(ignored));
}

// Command lines that end at a message box, with the answer and the exit code:
// -1 for a command line refused as such, 4 for a job refused (a check, a
// question answered No, an image the job refuses): nothing was changed.
TEST_F(CommandLineRun, RefusedAndStoppedCommandLines) {
  WriteFileBytes(dir_ + "a.img", std::string(1024, 'a'));
  WriteFileBytes(dir_ + "ro.img", "old");
  SetFileAttributesA((dir_ + "ro.img").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteFileBytes(dir_ + "keep.img", "keep");
  struct Case {
    std::string arguments;
    std::string message;  // exact text of the box
    int button;
    int exitCode;
  } cases[] = {
      {"/r " + Q("ro.img") + " /f", dir_ + "ro.img is read only", IDOK, 4},
      {"/r " + Q("keep.img"), dir_ + "keep.img already exists.\nDo you want to replace it?", IDNO, 4},
      {Q("a.txt"), "Only files with extensions IMG and IMZ can be read by Diskwright", IDOK, -1},
      {"/w " + Q("a.txt"), "Only files with extensions IMG and IMZ can be read by Diskwright", IDOK, -1},
      {"/W " + Q("missing.img") + " /f", "Unable to open " + dir_ + "missing.img", IDOK, -1},
      {"/r " + Q("a.txt"), "Only files with extensions IMG, IMZ and EXE can be created with Diskwright", IDOK, -1},
      // The job search meets the description /w first and takes /r as the image to write.
      {"/d /w /r " + Q("a.img"), "Only files with extensions IMG and IMZ can be read by Diskwright", IDOK, -1},
      {"/r A:\\x.img /f", "Cannot save image file to the floppy we are about to read from", IDOK, 4},
      {"/r " + Q("e.imz") + " /e /f", "You can only save image file as IMG when emergency read mode is active", IDOK,
       4},
      {"/w " + Q("a.img"), "This will overwrite the content of the floppy disk that is currently in the drive.\n"
                           "Are you sure you want to do this?", IDNO, 4},
      // The image is no disk of the drive's kind: the job refuses it, nothing is written.
      {"/w " + Q("a.img") + " /f", "The image file doesn't match the size of the floppy disk (1440 kB).\n"
                                   "Nothing was written to the floppy disk.", IDOK, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Diskwright app;
    ASSERT_TRUE(app.Start(c.arguments));
    app.Answer(c.message, c.button);
    EXPECT_EQ(app.ExitCode(), c.exitCode);
  }
  EXPECT_EQ(ReadFileBytes(dir_ + "ro.img"), "old");
  EXPECT_EQ(ReadFileBytes(dir_ + "keep.img"), "keep");
  EXPECT_FALSE(FileExists(dir_ + "e.imz"));
  EXPECT_TRUE(ReadFileBytes(floppy_) == disk_) << "a refused write touched the floppy";
}

// Stored settings: the command line resets drive, confirmations, sound and
// emergency mode, and keeps Compatible.
TEST_F(CommandLineRun, StoredSettingsApplyExceptTheOnesACommandLineResets) {
  const char* settings = "Software\\Morvane Software\\Diskwright\\Settings";
  SetUserString(settings, "FDLetter", "B:");  // no drive B: here: using it would fail
  SetUserDword(settings, "Suppress", 1);
  SetUserDword(settings, "Emergency", 1);
  SetUserDword(settings, "Sound", 1);
  SetUserDword(settings, "Compatible", 1);
  const std::string image = dir_ + "compatible.img";
  DeleteFileA(image.c_str());
  Diskwright app;
  ASSERT_TRUE(app.Start("/r " + Q("compatible.img") + " /d ignored"));
  app.Answer("Compatible IMG mode is active and disables the use of descriptions.\n"
             "Are you sure you want to continue?", IDYES);
  EXPECT_EQ(app.ExitCode(60000), 0);
  EXPECT_EQ(ReadFileBytes(image).size(), kFloppyBytes) << "a compatible image has no trailer";
  DeleteUserKey(settings);
}

std::vector<std::string> HelpTexts(HWND dialog) {
  std::vector<std::string> texts;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[32];
    GetClassNameA(child, name, sizeof name);
    if (lstrcmpiA(name, "Static") == 0) texts.push_back(ui::Text(child));
  }
  return texts;
}

// No job named: the Commandline Help, then -1.
TEST_F(CommandLineRun, CommandLinesWithoutAJobShowTheHelp) {
  for (const std::string& arguments : std::vector<std::string>{"/s", "/w", "x /w " + Q("a.img"), "/d text /b"}) {
    SCOPED_TRACE(arguments);
    Diskwright app;
    ASSERT_TRUE(app.Start(arguments));
    HWND help = ui::WaitForDialog(app.Id(), "Commandline Help");
    ASSERT_TRUE(help) << "no help dialog";
    std::vector<std::string> expected = CommandLineHelpLines();
    for (const char* line : {"0\t\tDone", "3\t\tDone, unreadable sectors saved as zeros",
                             "4\t\tRefused, nothing was changed", "130\t\tCancelled",
                             "-1\t\tFailed, or the command line was refused"})
      expected.push_back(line);
    EXPECT_EQ(HelpTexts(help), expected);
    if (arguments == "/s") KeepScreenshot("commandline-help", help);
    ui::Click(help, IDOK);
    EXPECT_EQ(app.ExitCode(), -1);
  }
}

}  // namespace
}  // namespace apptest
}  // namespace dw
