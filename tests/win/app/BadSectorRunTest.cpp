// SPDX-License-Identifier: MIT
// The real diskwright.exe reading a damaged disk on the NT device path under
// Wine: drive A: is a FUSE virtual floppy (fuse-floppy, through
// bad-sector-runs) whose listed sectors fail (error 31 under Wine), as a
// drive reports a sector it cannot read, or that loses its disk at a chosen
// sector (error 21, the drive not ready). The disk's bytes are the file DW_BAD_BACKING, the
// unreadable sectors are listed in DW_BAD_SECTORS, and every read the drive
// received is a line of DW_BAD_LOG ("OFFSET LENGTH ok|bad|gone").
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"

namespace dw {
namespace apptest {
namespace {

const DWORD kDiskBytes = 1474560;

std::string Trailer(const std::string& description) {
  std::string text = "[FileVersion 002] [Description " + description + "\x01" + "] [SectorsPerTrack 18]";
  return text + std::string(1024 - text.size(), '\0');
}

struct DriveRead {
  unsigned long long offset;
  unsigned long length;
  std::string result;
};

class BadSectorRun : public ::testing::Test {
 protected:
  void SetUp() override {
    MarkVersionAnswered();
    ASSERT_FALSE(Env("DW_BAD_BACKING").empty() || Env("DW_BAD_SECTORS").empty() || Env("DW_BAD_LOG").empty() ||
                 Env("DW_BAD_RUN_DIR").empty())
        << "run through bad-sector-runs";
    dir_ = WindowsPath(Env("DW_BAD_RUN_DIR")) + "\\";
    disk_ = NumberedDisk(kDiskBytes, 0x5EC7);
    ASSERT_TRUE(WriteFileBytes(WindowsPath(Env("DW_BAD_BACKING")), disk_));
  }
  // The drive fails these sectors from now on; the read log starts empty.
  void FailSectors(const std::string& sectors) {
    ASSERT_TRUE(WriteFileBytes(WindowsPath(Env("DW_BAD_SECTORS")), sectors));
    ASSERT_TRUE(WriteFileBytes(WindowsPath(Env("DW_BAD_LOG")), ""));
  }
  std::vector<DriveRead> DriveReads() const {
    std::vector<DriveRead> reads;
    std::istringstream log(ReadFileBytes(WindowsPath(Env("DW_BAD_LOG"))));
    DriveRead r;
    while (log >> r.offset >> r.length >> r.result) reads.push_back(r);
    return reads;
  }
  std::string Q(const std::string& name) const { return "\"" + dir_ + name + "\""; }

  std::string dir_, disk_;
};

// The first sector, one in the middle and the last are unreadable: an
// emergency read keeps every other sector in place, zeroes exactly these
// three and names exactly them.
TEST_F(BadSectorRun, EmergencyReadZeroesAndListsExactlyTheUnreadableSectors) {
  FailSectors("0 1000 2879");
  const std::string image = dir_ + "rescue.img";
  DeleteFileA(image.c_str());
  Diskwright app;
  ASSERT_TRUE(app.Start("/r " + Q("rescue.img") + " /d rescue /e"));
  app.Answer("Unreadable sectors saved as zeros: 3 (cylinder/head/sector: 0/0/1, 27/1/11, 79/1/18)\nThe map " + image +
                 ".map names every one of them.",
             IDOK, 120000);
  EXPECT_EQ(app.ExitCode(60000), 3);  // done, with unreadable sectors

  std::string expected = disk_;
  for (DWORD bad : {0u, 1000u, 2879u}) expected.replace(bad * 512, 512, std::string(512, '\0'));
  const std::string got = ReadFileBytes(image);
  ASSERT_EQ(got.size(), kDiskBytes + 1024u);
  for (DWORD s = 0; s < kDiskBytes / 512; ++s)
    ASSERT_TRUE(got.compare(s * 512, 512, expected, s * 512, 512) == 0) << "sector " << s << " differs";
  EXPECT_EQ(got.substr(kDiskBytes), Trailer("rescue"));

  // Each sector was asked for once, at its own offset.
  std::vector<DriveRead> reads = DriveReads();
  ASSERT_GE(reads.size(), 2880u);
  for (DWORD s = 0; s < 2880; ++s) {
    EXPECT_EQ(reads[s].offset, s * 512ull) << s;
    EXPECT_EQ(reads[s].result, s == 0 || s == 1000 || s == 2879 ? "bad" : "ok") << s;
  }
}

// With /f ("without dialogs") the same read shows no box at all: it ends by
// itself with exit code 3, the image and its map written.
TEST_F(BadSectorRun, ForcedEmergencyReadEndsWithoutABoxWithCode3) {
  FailSectors("0 1000 2879");
  const std::string image = dir_ + "forced.img";
  DeleteFileA(image.c_str());
  Diskwright app;
  ASSERT_TRUE(app.Start("/r " + Q("forced.img") + " /e /f"));
  EXPECT_EQ(app.ExitCode(120000), 3) << "the run waits (for a box?) or failed";
  EXPECT_EQ(ReadFileBytes(image).size(), kDiskBytes + 1024u);
  EXPECT_EQ(ReadFileBytes(image + ".map").find("# Mapfile."), 0u);
}

// Without emergency mode the read ends at the chunk holding the first
// unreadable sector: the drive is asked nothing after it, and no image remains.
// The failure's box belongs to the progress window.
TEST_F(BadSectorRun, NormalReadFailsAtTheFirstUnreadableSector) {
  FailSectors("1000 2000");
  const std::string image = dir_ + "normal.img";
  DeleteFileA(image.c_str());
  Diskwright app;
  ASSERT_TRUE(app.Start("/r " + Q("normal.img") + " /f"));
  const std::string failure =
      "Failed to read sector on floppy disk (error: 31).\nThe disk is probably bad and should be replaced. "
      "Emergency read mode can save the sectors that are still readable.";
  // The box belongs to the progress window, which takes no input meanwhile.
  HWND box = ui::WaitForWindow(app.Id(), "#32770", kAppTitle, 60000, false,
                               [&](HWND b) { return ui::ItemText(b, 0xFFFF) == failure; });
  ASSERT_TRUE(box) << "no failure box";
  HWND owner = GetWindow(box, GW_OWNER);
  EXPECT_EQ(ui::Text(owner).compare(0, 8, "Progress"), 0) << "owned by \"" << ui::Text(owner) << "\"";
  EXPECT_FALSE(IsWindowEnabled(owner));
  app.Answer(failure);
  EXPECT_EQ(app.ExitCode(60000), -1);
  EXPECT_FALSE(FileExists(image));

  std::vector<DriveRead> reads = DriveReads();
  ASSERT_EQ(reads.size(), 51u);
  for (size_t i = 0; i < reads.size(); ++i) {
    EXPECT_EQ(reads[i].offset, i * 10240ull) << i;
    EXPECT_EQ(reads[i].length, 10240u) << i;
    EXPECT_EQ(reads[i].result, i == 50 ? "bad" : "ok") << i;
  }
}

// The disk taken out during a normal read: the drive is not ready (error
// 21), which the message names as such, not as a bad disk.
TEST_F(BadSectorRun, ADiskTakenOutIsNamedAsADriveNotReady) {
  FailSectors("gone 1000");
  const std::string image = dir_ + "pulled.img";
  DeleteFileA(image.c_str());
  Diskwright app;
  ASSERT_TRUE(app.Start("/r " + Q("pulled.img")));
  EXPECT_TRUE(app.Answer("The floppy drive A: is not ready (error: 21).\nThere is no disk in it, or the disk was "
                         "taken out during the read.",
                         IDOK, 60000));
  EXPECT_EQ(app.ExitCode(60000), -1);
  EXPECT_FALSE(FileExists(image));
}

// The disk taken out during an emergency read: after a few sectors in a row
// fail with the drive not ready, the read stops asking the drive (no sector
// after them, no retry pass, not even of the bad sector before), says so
// with where it stopped, and keeps what it read with zeros for the rest and
// a map that names every sector it lacks.
TEST_F(BadSectorRun, AnEmergencyReadStopsWhenTheDiskIsTakenOut) {
  FailSectors("999 gone 1500");
  const std::string image = dir_ + "pulled-rescue.img";
  DeleteFileA(image.c_str());
  Diskwright app;
  ASSERT_TRUE(app.Start("/r " + Q("pulled-rescue.img") + " /e /d pulled"));
  EXPECT_TRUE(app.Answer("The floppy disk was taken out of the drive A: (error: 21: the drive is not ready), so the "
                         "read stopped at cylinder 41, head 1, sector 7.\n" +
                             image + " keeps the sectors read until then, with zeros for 1381 sectors; the map " +
                             image + ".map names them, for a read into the same image with the disk back in the drive.",
                         IDOK, 120000));
  EXPECT_EQ(app.ExitCode(60000), 3);

  const std::vector<DriveRead> reads = DriveReads();
  ASSERT_EQ(reads.size(), 1504u) << "the drive was asked on after the disk had gone";
  for (DWORD s = 0; s < reads.size(); ++s) {
    EXPECT_EQ(reads[s].offset, s * 512ull) << s;
    EXPECT_EQ(reads[s].result, s >= 1500 ? "gone" : s == 999 ? "bad" : "ok") << s;
  }
  std::string expected = disk_;
  expected.replace(999 * 512, 512, std::string(512, '\0'));
  expected.replace(1500 * 512, kDiskBytes - 1500 * 512, std::string(kDiskBytes - 1500 * 512, '\0'));
  const std::string got = ReadFileBytes(image);
  ASSERT_EQ(got.size(), kDiskBytes + 1024u);
  EXPECT_TRUE(got.compare(0, kDiskBytes, expected) == 0) << "the image is not the sectors read, with zeros";
  EXPECT_EQ(got.substr(kDiskBytes), Trailer("pulled"));
  const std::string map = ReadFileBytes(image + ".map");
  EXPECT_NE(map.find("\n0x00000000  0x0007CE00  +\n0x0007CE00  0x00000200  -\n0x0007D000  0x0003E800  +\n"
                     "0x000BB800  0x000AC800  -\n"),
            std::string::npos)
      << map;
}

// A resume with another disk in the drive: the sectors read again to know
// the disk differ from the image, so the resume is refused with the
// program's message and exit code, before the sector it was to read, and
// the image and its map stay as they were.
TEST_F(BadSectorRun, AResumeWithAnotherDiskIsRefused) {
  FailSectors("1000");
  const std::string image = dir_ + "resume.img";
  DeleteFileA(image.c_str());
  DeleteFileA((image + ".map").c_str());
  {
    Diskwright first;
    ASSERT_TRUE(first.Start("/r " + Q("resume.img") + " /e /f"));
    ASSERT_EQ(first.ExitCode(120000), 3);
  }
  const std::string oldImage = ReadFileBytes(image), oldMap = ReadFileBytes(image + ".map");
  ASSERT_EQ(oldImage.size(), kDiskBytes + 1024u);
  ASSERT_TRUE(WriteFileBytes(WindowsPath(Env("DW_BAD_BACKING")), NumberedDisk(kDiskBytes, 0x0D15C)));
  FailSectors("");
  Diskwright app;
  ASSERT_TRUE(app.Start("/r " + Q("resume.img") + " /e"));
  EXPECT_TRUE(app.Answer(image + " has 1 unreadable sector from an earlier read. Read only that sector now?", IDYES,
                         60000));
  EXPECT_TRUE(app.Answer("The floppy disk in A: is not the disk " + image +
                             " was read from: cylinder 0, head 0, sector 1 differs from the image.\nNothing was "
                             "changed.",
                         IDOK, 60000));
  EXPECT_EQ(app.ExitCode(60000), 4);
  EXPECT_TRUE(ReadFileBytes(image) == oldImage);
  EXPECT_EQ(ReadFileBytes(image + ".map"), oldMap);
  for (const DriveRead& r : DriveReads()) EXPECT_NE(r.offset, 1000 * 512ull) << "the lost sector was read";
}

// The map's target is checked before the first sector is read: a folder of
// the map's name, or a map name longer than a name may be (beside an image
// name of 252 characters), refuses the read with the old image untouched;
// the box naming the long name fits on the screen.
TEST_F(BadSectorRun, AMapTargetThatCannotBeTakenIsRefusedBeforeTheFirstSector) {
  const std::string longName = "C:\\" + std::string(248, 'n') + ".img";
  const struct {
    std::string image;
    std::string message;  // the box's text, without the breaks put into its long words
  } cases[] = {
      {dir_ + "folder.img", dir_ + "folder.img.map is not a regular file, and a map cannot take its place"},
      {longName, "Unable to create " + longName + ".map: "},
  };
  ASSERT_TRUE(CreateDirectoryA((dir_ + "folder.img.map").c_str(), nullptr));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    ASSERT_TRUE(WriteFileBytes(c.image, "the old image"));
    FailSectors("1000");
    Diskwright app;
    ASSERT_TRUE(app.Start("/r \"" + c.image + "\" /e /f"));
    std::string seen;
    HWND box = ui::WaitForWindow(app.Id(), "#32770", kAppTitle, 60000, false, [&](HWND b) {
      seen = ui::ItemText(b, 0xFFFF);
      std::string text = seen;
      text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
      return text.compare(0, c.message.size(), c.message) == 0;
    });
    ASSERT_TRUE(box) << seen;
    RECT r;
    ASSERT_TRUE(GetWindowRect(box, &r));
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.right, GetSystemMetrics(SM_CXSCREEN)) << seen;
    KeepScreenshot("map-target-refused", box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(app.ExitCode(60000), 4);
    EXPECT_TRUE(DriveReads().empty()) << "a sector was read";
    EXPECT_EQ(ReadFileBytes(c.image), "the old image");
    DeleteFileA(c.image.c_str());
  }
  RemoveDirectoryA((dir_ + "folder.img.map").c_str());
}

}  // namespace
}  // namespace apptest
}  // namespace dw
