// SPDX-License-Identifier: MIT
// diskwright.exe /batch LIST /into DIR on the NT device path under Wine,
// through batch-runs: the prompt boxes answered as a user would, the disk in
// drive A: changed between them (batch-runs links dosdevices/a:: to the disk
// named in DW_BATCH_DIR\want and says so in have), three runs into the same
// folder. batch-runs checks the folder afterwards with the host's
// sha256sum, cmp and Python's json.
#include <gtest/gtest.h>

#include <string>

#include "AppTestSupport.h"

namespace dw {
namespace apptest {
namespace {

class BatchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    MarkVersionAnswered();
    ASSERT_FALSE(Env("DW_BATCH_DIR").empty()) << "run through batch-runs";
    dir_ = WindowsPath(Env("DW_BATCH_DIR")) + "\\";
  }
  // Puts disk `name` (of DW_BATCH_DIR\disks) into drive A:.
  void Insert(const std::string& name) {
    const std::string have = dir_ + "have";
    DeleteFileA(have.c_str());
    ASSERT_TRUE(WriteFileBytes(dir_ + "want.tmp", name));
    ASSERT_TRUE(MoveFileA((dir_ + "want.tmp").c_str(), (dir_ + "want").c_str()));
    ASSERT_TRUE(ui::WaitUntil([&] { return ReadFileBytes(have) == name; })) << "drive A: was not changed";
  }
  static std::string PromptFor(const std::string& id, const std::string& description) {
    return "Insert disk " + id + " (" + description + ") into A: and press Yes (No: skip, Cancel: stop)";
  }
  std::string Arguments() const {
    return "/batch \"" + dir_ + "box.txt\" /into \"" + dir_ + "box\"";
  }

  std::string dir_;
};

// The list names three disks (a comment and a blank line between them).
// First run: d1 skipped, Cancel at d2 stops the batch, which is no failure.
// Second run: d1 and d2 read, d3 skipped. Third run: d1 and d2 are done and
// not asked for; d1's disk put in again for d3 is noticed by its SHA-256
// and taken back (Yes), then d3's own disk is read.
TEST_F(BatchRun, ReadsTheListedDisksSkipsTheDoneOnesAndGoesOnWhereItStopped) {
  ASSERT_TRUE(WriteFileBytes(dir_ + "box.txt",
                             "# box 12\r\nd1\tTax records 1994\r\n\r\nd2\tLetters\r\nd3\tPhotos\r\n"));
  const std::string summary = "batch into " + dir_ + "box: 3 disks listed: ";
  {
    Diskwright app;
    ASSERT_TRUE(app.Start(Arguments()));
    ASSERT_TRUE(app.Answer(PromptFor("d1", "Tax records 1994"), IDNO)) << "skipped first, then read";
    ASSERT_TRUE(app.Answer(PromptFor("d2", "Letters"), IDCANCEL));
    ASSERT_TRUE(app.Answer(summary + "0 done, 0 with losses, 1 skipped, 0 failed, 2 not read\nskipped: d1\n"
                           "not read: d2 d3"));
    EXPECT_EQ(app.ExitCode(), 0);
  }
  {
    Diskwright app;
    ASSERT_TRUE(app.Start(Arguments()));
    Insert("disk-1.img");
    ASSERT_TRUE(app.Answer(PromptFor("d1", "Tax records 1994"), IDYES));
    Insert("disk-2.img");
    ASSERT_TRUE(app.Answer(PromptFor("d2", "Letters"), IDYES, 60000));
    ASSERT_TRUE(app.Answer(PromptFor("d3", "Photos"), IDNO, 60000));
    ASSERT_TRUE(app.Answer(summary + "2 done, 0 with losses, 1 skipped, 0 failed, 0 not read\nskipped: d3"));
    EXPECT_EQ(app.ExitCode(), 0);
  }
  {
    Diskwright app;
    ASSERT_TRUE(app.Start(Arguments()));
    Insert("disk-1.img");
    // The first box is d3's: d1 and d2 are done.
    ASSERT_TRUE(app.Answer(PromptFor("d3", "Photos"), IDYES));
    ASSERT_TRUE(app.Answer("d3 holds the same sectors as d1 (sha256 " + Env("DW_BATCH_SHA_1") +
                               "). Was the same disk read twice? Yes removes d3.img and asks for its disk again",
                           IDYES, 60000));
    Insert("disk-3.img");
    ASSERT_TRUE(app.Answer(PromptFor("d3", "Photos"), IDYES));
    ASSERT_TRUE(app.Answer(summary + "3 done, 0 with losses, 0 skipped, 0 failed, 0 not read", IDOK, 60000));
    EXPECT_EQ(app.ExitCode(), 0);
  }
}

// A batch without its folder, or of an unknown form, is refused before the
// list is read (-1); a list with a line it cannot take is refused with that
// line's number before any disk is asked for (4).
TEST_F(BatchRun, RefusesAnIncompleteCommandLineAndABadList) {
  ASSERT_TRUE(WriteFileBytes(dir_ + "bad.txt", "ok\tfine\nno/slash\tx\n"));
  const std::string list = dir_ + "bad.txt";
  struct Case {
    std::string arguments, message;
    int exitCode;
  } cases[] = {
      {"/batch \"" + list + "\"", "The switch /batch needs /into with the folder of the images", -1},
      {"/batch \"" + list + "\" /into \"" + dir_ + "bad\" /form iso", "Unknown image form iso: give /form img, imz or exe", -1},
      {"/batch \"" + list + "\" /into \"" + dir_ + "bad\"",
       list + ":2: the ID 'no/slash' holds a character no file name may safely hold (letters, digits and ._+- only)", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Diskwright app;
    ASSERT_TRUE(app.Start(c.arguments));
    app.Answer(c.message);
    EXPECT_EQ(app.ExitCode(), c.exitCode);
  }
  EXPECT_FALSE(FileExists(dir_ + "bad\\session.jsonl"));
}

}  // namespace
}  // namespace apptest
}  // namespace dw
