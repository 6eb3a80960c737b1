// SPDX-License-Identifier: MIT
// The verify after writing, in the real programs under Wine (the NT device
// path) on a virtual floppy whose every request is logged and whose medium
// can lose chosen writes (faultfs): diskwright.exe reads the disk
// back after writing it unless the Verify setting is off (the /v switch
// turns it on for one run), and names the first sector the disk did not
// take; the diskhatch at the front of a self-extracting image always
// verifies, shows it in its progress window and names a sector that differs.
// Held requests make the moments in between visible whatever the speed.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"

namespace dw {
namespace apptest {
namespace {

constexpr const char* kSettingsKey = "Software\\Morvane Software\\Diskwright\\Settings";

// One request the floppy's file system logged: "read" or "write" and its offset.
struct Request {
  std::string kind;
  uint64_t offset = 0;
};

// What the floppy's file system is to do (faultfs's rules): log every
// request, drop the write that touches `dropped` (a sector the medium does
// not take, -1 for none), hold the request of `holdKind` at `holdOffset`.
std::string Rules(long dropped = -1, const std::string& holdKind = "", uint64_t holdOffset = 0) {
  std::string rules = "[{\"path\": \"/driveA.img\", \"op\": \"read\", \"action\": \"log\"}, "
                      "{\"path\": \"/driveA.img\", \"op\": \"write\", \"action\": \"log\"}";
  if (dropped >= 0)
    rules += ", {\"path\": \"/driveA.img\", \"op\": \"write\", \"action\": \"drop\", \"offset\": " +
             std::to_string(dropped * 512) + ", \"end\": " + std::to_string(dropped * 512 + 512) + "}";
  if (!holdKind.empty())
    rules += ", {\"path\": \"/driveA.img\", \"op\": \"" + holdKind + "\", \"action\": \"hold\", \"offset\": " +
             std::to_string(holdOffset) + ", \"end\": " + std::to_string(holdOffset + 1) + "}";
  return rules + "]";
}

class VerifyRun : public ::testing::Test {
 protected:
  void SetUp() override {
    MarkVersionAnswered();
    DeleteUserKey(kSettingsKey);
    ASSERT_FALSE(Env("DW_FS_BACKING").empty() || Env("DW_FS_CONTROL").empty() || Env("DW_FS_RUN_DIR").empty())
        << "run through floppy-fs-runs";
    backing_ = WindowsPath(Env("DW_FS_BACKING"));
    control_ = WindowsPath(Env("DW_FS_CONTROL")) + "\\";
    dir_ = WindowsPath(Env("DW_FS_RUN_DIR")) + "\\";
    SetRules(Rules());
  }
  void TearDown() override { Release(); }

  // New rules, put in place whole (the file system reads them as they change).
  void SetRules(const std::string& rules) {
    ASSERT_TRUE(WriteFileBytes(control_ + "rules.new", rules));
    ASSERT_TRUE(MoveFileExA((control_ + "rules.new").c_str(), (control_ + "rules.json").c_str(),
                            MOVEFILE_REPLACE_EXISTING));
    ClearLog();
    DeleteFileA((control_ + "held").c_str());
    DeleteFileA((control_ + "release").c_str());
  }
  void ClearLog() { ASSERT_TRUE(WriteFileBytes(control_ + "log", "")); }
  bool Held() const {
    return ui::WaitUntil([&] { return FileExists(control_ + "held"); }, 60000);
  }
  void Release() { WriteFileBytes(control_ + "release", ""); }
  std::vector<Request> Log() const {
    std::vector<Request> requests;
    std::istringstream lines(ReadFileBytes(control_ + "log"));
    std::string line, path;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      Request r;
      words >> r.kind >> path >> r.offset;
      requests.push_back(r);
    }
    return requests;
  }
  // The bytes read from the disk after its last write, chunk after chunk
  // from the start; -1 when a read came out of order.
  long long ReadBackAfterWrites() const {
    const std::vector<Request> log = Log();
    size_t start = 0;
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].kind == "write") start = i + 1;
    long long bytes = 0;
    for (size_t i = start; i < log.size(); ++i) {
      if (log[i].kind != "read") continue;
      if (log[i].offset != static_cast<uint64_t>(bytes)) return -1;
      bytes += 10240;
    }
    return bytes;
  }
  std::string Q(const std::string& name) const { return "\"" + dir_ + name + "\""; }
  // `app` writes the image `name` onto a blank disk and verifies it; its
  // 11th chunk read back is held. Its progress window, found by the caption
  // of the verify (which counts from 0 again), or nullptr.
  HWND WriteHeldInTheVerify(Diskwright& app, const std::string& name) {
    EXPECT_TRUE(WriteFileBytes(backing_, std::string(kFloppyBytes, '\0')));
    SetRules(Rules(-1, "read", 102400));
    if (!app.Start("/w " + Q(name) + " /f") || !Held()) return nullptr;
    return ui::WaitForDialog(app.Id(), "Verifying [", 60000);
  }
  // An image of `disk` made by diskwright.exe from the drive.
  std::string MakeImage(const std::string& name, const std::string& disk) {
    EXPECT_TRUE(WriteFileBytes(backing_, disk));
    DeleteFileA((dir_ + name).c_str());
    Diskwright app;
    EXPECT_TRUE(app.Start("/r " + Q(name) + " /d verified /f"));
    EXPECT_EQ(app.ExitCode(60000), 0);
    return dir_ + name;
  }

  std::string backing_, control_, dir_;
};

TEST_F(VerifyRun, DiskwrightReadsTheDiskBackUnlessVerifyIsOffAndNamesTheSectorItDidNotTake) {
  const std::string disk = NumberedDisk(kFloppyBytes, 0x7e57);
  const std::string blank(kFloppyBytes, '\xF6');
  // The medium drops the write of the chunk that holds sector 1439 (sectors
  // 1420 to 1439): the verify names its first sector.
  const std::string changedBox =
      "Verification failed: the floppy disk differs from the image file at cylinder 39, head 0, sector 17";
  struct Case {
    const char* name;
    int stored;  // the Verify setting in the registry; -1: none stored (on)
    const char* extra;
    long changed;  // a sector the disk does not take, or -1
    bool verifies;
    long long readBack;  // bytes read back in order after the writes: up to the chunk that differs
  } cases[] = {
      {"default", -1, "", -1, true, kFloppyBytes},
      {"setting off", 0, "", -1, false, 0},
      {"setting off, /v", 0, " /v", -1, true, kFloppyBytes},
      {"setting on", 1, "", -1, true, kFloppyBytes},
      {"a sector not taken", -1, "", 1439, true, 737280},
      {"a sector not taken, /V", 0, " /V", 1439, true, 737280},
      {"a sector not taken, verify off", 0, "", 1439, false, 0},
  };
  const std::string image = MakeImage("disk.imz", disk);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteUserKey(kSettingsKey);
    if (c.stored >= 0) {
      ASSERT_TRUE(SetUserDword(kSettingsKey, "Verify", static_cast<DWORD>(c.stored)));
    }
    ASSERT_TRUE(WriteFileBytes(backing_, blank));
    SetRules(Rules(c.changed));
    Diskwright app;
    ASSERT_TRUE(app.Start("/w " + Q("disk.imz") + " /f" + c.extra));
    const bool fails = c.verifies && c.changed >= 0;
    if (fails) {
      EXPECT_TRUE(app.Answer(changedBox, IDOK, 60000));
    }
    EXPECT_NE(app.ExitCode(60000), INT_MIN);
    EXPECT_EQ(ReadBackAfterWrites(), c.readBack);
    const std::string written = ReadFileBytes(backing_);
    ASSERT_EQ(written.size(), disk.size());
    // The seam is real: the disk holds what its medium took.
    EXPECT_EQ(written == disk, c.changed < 0);
  }
  // The write did not store the setting of the run.
  DWORD stored = 7;
  EXPECT_TRUE(GetUserDword(kSettingsKey, "Verify", &stored));
  EXPECT_EQ(stored, 0u);
}

// While the verify reads, the progress window says so: the 11th chunk is
// held until the test has seen it.
TEST_F(VerifyRun, DiskwrightsProgressWindowShowsTheVerifyPass) {
  const std::string disk = NumberedDisk(kFloppyBytes, 0x51);
  MakeImage("shown.img", disk);
  Diskwright app;
  HWND progress = WriteHeldInTheVerify(app, "shown.img");
  ASSERT_TRUE(progress);
  EXPECT_TRUE(ui::WaitUntil([&] { return ui::ItemText(progress, 1005) == "Verifying floppy (1440 kB)"; }))
      << ui::ItemText(progress, 1005);
  KeepScreenshot("diskwright-verifying", progress);
  Release();
  EXPECT_EQ(app.ExitCode(60000), 0);
  EXPECT_TRUE(ReadFileBytes(backing_) == disk);
  EXPECT_EQ(ReadBackAfterWrites(), static_cast<long long>(kFloppyBytes));
}

TEST_F(VerifyRun, DiskhatchVerifiesShowingItAndNamesASectorThatDiffers) {
  const std::string disk = NumberedDisk(kFloppyBytes, 0x99);
  const std::string image = MakeImage("self.exe", disk);
  struct Case {
    long changed;         // a sector the disk does not take (its chunk's write is lost), or -1
    std::string message;  // after the write and verify
    long long readBack;   // bytes read back in order after the writes
  } cases[] = {
      {-1, "Floppy disk was successfully created!", kFloppyBytes},
      {2879, "Verification failed: the floppy disk differs from the image file at cylinder 79, head 0, sector 17",
       kFloppyBytes},
      {20, "Verification failed: the floppy disk differs from the image file at cylinder 0, head 1, sector 3",
       20480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ASSERT_TRUE(WriteFileBytes(backing_, std::string(kFloppyBytes, '\0')));
    const bool watch = c.changed < 0;
    SetRules(watch ? Rules(-1, "read", 102400) : Rules(c.changed));
    Hatch hatch;
    ASSERT_TRUE(hatch.Start(image));
    ASSERT_TRUE(hatch.Create());
    if (watch) {
      HWND progress = ui::WaitForDialog(hatch.Id(), "Progress", 60000);
      ASSERT_TRUE(progress);
      ASSERT_TRUE(Held());
      EXPECT_TRUE(ui::WaitUntil([&] { return ui::ItemText(progress, 1003) == "Verifying floppy (1440 kB)"; }))
          << ui::ItemText(progress, 1003);
      KeepScreenshot("diskhatch-verifying", progress);
      Release();
    }
    hatch.Answer(c.message);
    EXPECT_EQ(hatch.ExitCode(), 0);
    EXPECT_EQ(ReadBackAfterWrites(), c.readBack);
    EXPECT_EQ(ReadFileBytes(backing_) == disk, watch);
  }
}

// Cancel while a write of the stub is held: the job stops after that chunk.
TEST_F(VerifyRun, DiskhatchsCancelDuringTheWriteShowsMessage1AndEndsTheProgram) {
  const std::string disk = NumberedDisk(1474560, 6);
  const std::string image = MakeImage("cancel.exe", disk);
  const std::string blank(1474560, '\0');
  ASSERT_TRUE(WriteFileBytes(backing_, blank));
  SetRules(Rules(-1, "write", 20480));
  Hatch hatch;
  ASSERT_TRUE(hatch.Start(image));
  ASSERT_TRUE(hatch.Create());
  HWND progress = ui::WaitForDialog(hatch.Id(), "Progress", 60000);
  ASSERT_TRUE(progress);
  ASSERT_TRUE(Held());
  ui::Click(progress, IDCANCEL);
  hatch.Answer("The operation was cancelled");
  Release();
  EXPECT_EQ(hatch.ExitCode(), 0);
  const std::string written = ReadFileBytes(backing_);
  ASSERT_EQ(written.size(), disk.size());
  EXPECT_EQ(written.compare(0, 30720, disk, 0, 30720), 0) << "the chunks up to the held one are missing";
  EXPECT_EQ(written.compare(30720, written.size() - 30720, blank, 30720, blank.size() - 30720), 0)
      << "the write did not stop";
  EXPECT_EQ(ReadBackAfterWrites(), 0) << "a cancelled write is not verified";
}

// An image on a disk that fills up during the read: the message names the
// full disk (not only "Failed to write image file"), whether the image is
// plain or a compressed stream (after the stub for .exe), and no file is left.
TEST_F(VerifyRun, AReadIntoAFullDiskSaysTheDiskIsFull) {
  ASSERT_TRUE(WriteFileBytes(backing_, NumberedDisk(kFloppyBytes, 41)));
  SetRules("[{\"path\": \"/full.*\", \"op\": \"write\", \"action\": \"nospace\", \"offset\": 100000}]");
  const std::string folder = FloppyImagePath().substr(0, FloppyImagePath().find_last_of('\\') + 1);
  for (const char* name : {"full.img", "full.imz", "full.exe"}) {
    SCOPED_TRACE(name);
    const std::string image = folder + name;
    Diskwright app;
    ASSERT_TRUE(app.Start("/r \"" + image + "\" /f"));
    EXPECT_TRUE(app.Answer("Failed to write image file: the disk it is on is full.\nMake room for it, or save it "
                           "on another disk.",
                           IDOK, 60000));
    EXPECT_EQ(app.ExitCode(60000), -1);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "full.*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "left behind: " << found.cFileName;
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
  }
}

// Cancel while the verify reads (its 11th chunk held): the disk holds the
// whole image, and both programs say it was written, not verified; the
// progress window named the verify in its title and its amount line.
TEST_F(VerifyRun, ACancelDuringTheVerifySaysTheDiskIsWrittenButNotVerified) {
  const std::string disk = NumberedDisk(kFloppyBytes, 0x5A);
  MakeImage("unverified.img", disk);
  MakeImage("unverified.exe", disk);
  const std::string written = "The floppy disk was written but not verified.";
  {
    Diskwright app;
    HWND progress = WriteHeldInTheVerify(app, "unverified.img");
    ASSERT_TRUE(progress);
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::Text(progress) == "Verifying [6%]"; })) << ui::Text(progress);
    EXPECT_EQ(ui::ItemText(progress, 1006).compare(0, 15, "100 kB verified"), 0) << ui::ItemText(progress, 1006);
    ui::Click(progress, IDCANCEL);
    EXPECT_TRUE(app.Answer(written, IDOK, 60000));
    Release();
    EXPECT_EQ(app.ExitCode(60000), 130);
    EXPECT_TRUE(ReadFileBytes(backing_) == disk);
  }
  ASSERT_TRUE(WriteFileBytes(backing_, std::string(kFloppyBytes, '\0')));
  SetRules(Rules(-1, "read", 102400));
  Hatch hatch;
  ASSERT_TRUE(hatch.Start(dir_ + "unverified.exe"));
  ASSERT_TRUE(hatch.Create());
  HWND progress = ui::WaitForDialog(hatch.Id(), "Progress", 60000);
  ASSERT_TRUE(progress);
  ASSERT_TRUE(Held());
  EXPECT_TRUE(ui::WaitUntil([&] { return ui::ItemText(progress, 1002).compare(0, 15, "100 kB verified") == 0; }))
      << ui::ItemText(progress, 1002);
  ui::Click(progress, IDCANCEL);
  EXPECT_TRUE(hatch.Answer(written));
  Release();
  EXPECT_EQ(hatch.ExitCode(), 0);
  EXPECT_TRUE(ReadFileBytes(backing_) == disk);
}

}  // namespace
}  // namespace apptest
}  // namespace dw
