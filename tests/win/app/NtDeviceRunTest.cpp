// SPDX-License-Identifier: MIT
// The real diskwright.exe moving real sectors on the NT device path under
// Wine: drives A: and B: are image files of 720, 1440 and 1680 kB (Wine's
// drive mapping has no geometry request, so the medium's size tells the
// kind). Every image form is read and compared with the disk; .img and .imz
// are written back onto a blank disk in B: (/b) and compared again. The same
// program runs in Windows 98 mode too, where under Wine it takes the NT path.
//
// The .imz files and their disks stay in DW_NT_RUN_DIR, where nt-device-runs
// decompresses each stream with the system's bzip2 and compares it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "AppTestSupport.h"
#include "DiskwrightIds.h"

namespace dw {
namespace apptest {
namespace {

struct Kind {
  const char* name;
  DWORD bytes;
  const char* sectors;  // as the trailer records it
};
const Kind kKinds[] = {{"720", 737280, "9"}, {"1440", 1474560, "18"}, {"1680", 1720320, "21"}};

// The 1024-byte trailer the program writes, spelled out.
std::string Trailer(const std::string& description, const char* sectors) {
  std::string text = "[FileVersion 002] [Description " + description + "\x01" + "] [SectorsPerTrack " + sectors + "]";
  return text + std::string(1024 - text.size(), '\0');
}

class NtDeviceRun : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    MarkVersionAnswered();
    ASSERT_FALSE(Env("DW_FLOPPY_A").empty() || Env("DW_FLOPPY_B").empty() || Env("DW_NT_RUN_DIR").empty())
        << "run through nt-device-runs with DW_FLOPPY_A, DW_FLOPPY_B and DW_NT_RUN_DIR";
    a_ = WindowsPath(Env("DW_FLOPPY_A"));
    b_ = WindowsPath(Env("DW_FLOPPY_B"));
    dir_ = WindowsPath(Env("DW_NT_RUN_DIR")) + "\\";
  }
  std::string Q(const std::string& name) const { return "\"" + dir_ + name + "\""; }
  // Runs one command line to its end; no message box may appear.
  void Run(const std::string& arguments) {
    SCOPED_TRACE(arguments);
    Diskwright app;
    ASSERT_TRUE(app.Start(arguments));
    EXPECT_EQ(app.ExitCode(60000), 0);
  }

  std::string a_, b_, dir_;
};

TEST_P(NtDeviceRun, ReadsEveryFormExactlyAndWritesImgAndImzBackOntoB) {
  const Kind& kind = GetParam();
  const std::string k = kind.name;
  const std::string disk = NumberedDisk(kind.bytes, 0x1234 + kind.bytes);
  ASSERT_TRUE(WriteFileBytes(a_, disk));
  ASSERT_TRUE(WriteFileBytes(b_, std::string(kind.bytes, '\0')));
  ASSERT_TRUE(WriteFileBytes(dir_ + "disk-" + k + ".img", disk));  // for the bzip2 check
  for (const char* ext : {".img", ".imz", ".exe"}) DeleteFileA((dir_ + "x-" + k + ext).c_str());

  Run("/r " + Q("x-" + k + ".img") + " /d plain /f");
  EXPECT_TRUE(ReadFileBytes(dir_ + "x-" + k + ".img") == disk + Trailer("plain", kind.sectors));

  Run("/r " + Q("x-" + k + ".imz") + " /d text /f");
  const std::string imz = ReadFileBytes(dir_ + "x-" + k + ".imz");
  ASSERT_GT(imz.size(), 1024u + 10);
  EXPECT_EQ(imz.compare(0, 4, "BZh9"), 0);
  EXPECT_EQ(imz.substr(imz.size() - 1024), Trailer("text", kind.sectors));
  const std::string stream = imz.substr(0, imz.size() - 1024);

  // A self-extracting image: the stub the program carries at its end, the
  // same stream, the trailer.
  Run("/r " + Q("x-" + k + ".exe") + " /d self /f");
  const std::string exe = ReadFileBytes(dir_ + "x-" + k + ".exe");
  ASSERT_GE(exe.size(), stream.size() + 1024);
  const size_t stubSize = exe.size() - stream.size() - 1024;
  const std::string program = ReadFileBytes(ProgramPath());
  EXPECT_TRUE(exe.compare(0, stubSize, program, program.size() - stubSize, stubSize) == 0);
  EXPECT_TRUE(exe.compare(stubSize, stream.size(), stream) == 0);
  EXPECT_EQ(exe.substr(exe.size() - 1024), Trailer("self", kind.sectors));

  // Back onto a blank disk in B:; A: holds another disk that must stay as it is.
  const std::string other = NumberedDisk(kind.bytes, 99);
  ASSERT_TRUE(WriteFileBytes(a_, other));
  for (const char* ext : {".img", ".imz"}) {
    SCOPED_TRACE(ext);
    ASSERT_TRUE(WriteFileBytes(b_, std::string(kind.bytes, '\0')));
    Run("/w " + Q("x-" + k + ext) + " /b /f");
    EXPECT_TRUE(ReadFileBytes(b_) == disk) << "B: differs from the disk read (" << ReadFileBytes(b_).size()
                                           << " bytes)";
    EXPECT_TRUE(ReadFileBytes(a_) == other) << "A: was touched";
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, NtDeviceRun, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string("kB") + info.param.name; });

// An image for the wrong kind of disk is refused before the disk is touched.
TEST_F(NtDeviceRun, AnImageOfAnotherKindLeavesTheDiskUnchanged) {
  struct Case {
    DWORD imageBytes;
    const char* imageSectors;
    DWORD diskBytes;
    std::string message;
  } cases[] = {
      {1474560, "18", 737280,
       "The floppy disk doesn't match the image file.\nYou need a high density (HD) floppy disk."},
      {737280, "9", 1474560,
       "The floppy disk doesn't match the image file.\nYou need a double density (DD) floppy disk."},
      {1720320, "21", 1474560, "The floppy disk doesn't match the image file.\nIt needs to be formatted to 1680kB."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string disk = NumberedDisk(c.diskBytes, 7);
    ASSERT_TRUE(WriteFileBytes(a_, disk));
    ASSERT_TRUE(WriteFileBytes(dir_ + "other.img", NumberedDisk(c.imageBytes, 8) + Trailer("", c.imageSectors)));
    Diskwright app;
    ASSERT_TRUE(app.Start("/w " + Q("other.img") + " /f"));
    app.Answer(c.message);
    EXPECT_EQ(app.ExitCode(), 4);  // refused: a disk it cannot take stays untouched
    EXPECT_TRUE(ReadFileBytes(a_) == disk) << "the disk was touched";
  }
}

// A medium of no known size: the kind cannot be told, nothing is created.
TEST_F(NtDeviceRun, AMediumOfAnotherSizeIsAnUnknownDiskType) {
  for (DWORD bytes : {1474560u + 512u, 1228800u, 2949120u}) {
    SCOPED_TRACE(bytes);
    ASSERT_TRUE(WriteFileBytes(a_, std::string(bytes, 'u')));
    DeleteFileA((dir_ + "unknown.img").c_str());
    Diskwright app;
    ASSERT_TRUE(app.Start("/r " + Q("unknown.img") + " /f"));
    app.Answer("Unable to determine floppy disk type");
    EXPECT_EQ(app.ExitCode(), 4);  // refused before anything was read
    EXPECT_FALSE(FileExists(dir_ + "unknown.img"));
  }
}

// An emergency read through the NT path writes its map beside the image: of
// "+" only for a healthy disk. With a map of an earlier read that names
// unreadable sectors, Yes to the question reads only those: the image then
// holds the disk (its other bytes and its trailer as they were) and the map
// is of "+" only again.
TEST_F(NtDeviceRun, AnEmergencyReadWritesItsMapAndReadsOnlyTheSectorsAnEarlierOneLost) {
  const std::string disk = NumberedDisk(1474560, 21);
  ASSERT_TRUE(WriteFileBytes(a_, disk));
  const std::string image = dir_ + "rescue.img";
  DeleteFileA(image.c_str());
  DeleteFileA((image + ".map").c_str());
  Run("/r " + Q("rescue.img") + " /d rescued /e /f");
  EXPECT_TRUE(ReadFileBytes(image) == disk + Trailer("rescued", "18"));
  const std::string clean =
      "# Mapfile. Created by Diskwright version 1.5.2\n"
      "# Emergency read of a 1440 kB disk: 0 unreadable sectors\n"
      "# sha256 of image: 5d38168a94aabb5e85c908ed9d04cf8bb60fc026f6852f29f62981010edc3352\n"  // sha256sum of the disk
      "# current_pos  current_status  current_pass\n"
      "{pos}     +               1\n"
      "#      pos        size  status\n"
      "0x00000000  0x00168000  +\n";
  auto map = [&](const char* pos) { return clean.substr(0, clean.find("{pos}")) + pos + clean.substr(clean.find("{pos}") + 5); };
  EXPECT_EQ(ReadFileBytes(image + ".map"), map("0x00167E00"));

  // An earlier read lost sectors 3 and 2000 (zeros in its image); its map
  // names that image (sha256sum of its sector area).
  std::string earlier = disk + Trailer("earlier", "18");
  earlier.replace(3 * 512, 512, std::string(512, '\0'));
  earlier.replace(2000 * 512, 512, std::string(512, '\0'));
  ASSERT_TRUE(WriteFileBytes(image, earlier));
  ASSERT_TRUE(WriteFileBytes(image + ".map",
                             "# Mapfile\n# sha256 of image: 00cc16ead34aa3e103a23b22fa261b7788fa4747e5247b2814e4db08163f4261\n"
                             "0x0 + 1\n0x00000000 0x00000600 +\n0x00000600 0x00000200 -\n"
                             "0x00000800 0x000F9800 +\n0x000FA000 0x00000200 -\n0x000FA200 0x0006DE00 +\n"));
  Diskwright app;
  ASSERT_TRUE(app.Start("/r " + Q("rescue.img") + " /d new /e"));
  EXPECT_TRUE(app.Answer(dir_ + "rescue.img has 2 unreadable sectors from an earlier read. Read only those sectors now?",
                         IDYES));
  EXPECT_EQ(app.ExitCode(60000), 0);
  // The description given for the resume is the image's new one.
  EXPECT_TRUE(ReadFileBytes(image) == disk + Trailer("new", "18"));
  EXPECT_EQ(ReadFileBytes(image + ".map"), map("0x000FA000"));
}

// The map names its image by the SHA-256 of its sector area: once the image
// was replaced by another, the map is not used (a note), and the read goes
// on as a read into an existing file, here refused with No.
TEST_F(NtDeviceRun, AMapOfAReplacedImageIsNotUsed) {
  const std::string disk = NumberedDisk(1474560, 21);
  ASSERT_TRUE(WriteFileBytes(a_, disk));
  const std::string image = dir_ + "replaced.img";
  const std::string other = NumberedDisk(1474560, 22);
  ASSERT_TRUE(WriteFileBytes(image, other));
  // The map of a read of the disk (sha256sum of the disk) that lost sector 3.
  const std::string map =
      "# Mapfile\n# sha256 of image: 5d38168a94aabb5e85c908ed9d04cf8bb60fc026f6852f29f62981010edc3352\n0x0 + 1\n"
      "0x00000000 0x00000600 +\n0x00000600 0x00000200 -\n0x00000800 0x00167800 +\n";
  ASSERT_TRUE(WriteFileBytes(image + ".map", map));
  Diskwright app;
  ASSERT_TRUE(app.Start("/r " + Q("replaced.img") + " /e"));
  EXPECT_TRUE(app.Answer(image + ".map is not the map of " + image +
                         " as the image is now (the image changed after the map was written): it is not used"));
  EXPECT_TRUE(app.Answer(image + " already exists.\nDo you want to replace it?", IDNO));
  EXPECT_EQ(app.ExitCode(60000), 4);
  EXPECT_TRUE(ReadFileBytes(image) == other);
  EXPECT_EQ(ReadFileBytes(image + ".map"), map);
}

// The window: Start reads the disk into the file chosen in the Save dialog,
// and Start writes a file given as the argument onto the disk.
TEST_F(NtDeviceRun, StartInTheWindowReadsAndWritesTheDisk) {
  const std::string disk = NumberedDisk(737280, 5);
  ASSERT_TRUE(WriteFileBytes(a_, disk));
  const std::string image = dir_ + "window.img";
  DeleteFileA(image.c_str());
  {
    Diskwright app;
    ASSERT_TRUE(app.Start(""));
    HWND window = app.WaitForMainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(ChooseReadTarget(app, window, image));
    ui::SetItemText(window, IDC_READ_DESCRIPTION, "from the window");
    ui::Click(window, IDC_START_READ);
    const std::string expected = disk + Trailer("from the window", "9");
    EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(window) && ReadFileBytes(image) == expected; }, 60000))
        << "the image is not the disk (" << ReadFileBytes(image).size() << " bytes)";
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.ExitCode(), 0);
  }

  ASSERT_TRUE(WriteFileBytes(a_, std::string(737280, '\0')));
  Diskwright app;
  ASSERT_TRUE(app.Start("\"" + image + "\""));
  HWND window = app.WaitForMainWindow();
  ASSERT_TRUE(window);
  ASSERT_TRUE(ui::WaitUntil([&] { return ui::ItemEnabled(window, IDC_START_WRITE); }));
  ui::Click(window, IDC_START_WRITE);
  app.Answer("This will overwrite the content of the floppy disk that is currently in the drive.\n"
             "Are you sure you want to do this?",
             IDYES);
  EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(window) && ReadFileBytes(a_) == disk; }, 60000))
      << "the disk is not the image (" << ReadFileBytes(a_).size() << " bytes)";
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(app.ExitCode(), 0);
}

}  // namespace
}  // namespace apptest
}  // namespace dw
