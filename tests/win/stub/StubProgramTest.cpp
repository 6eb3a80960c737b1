// SPDX-License-Identifier: MIT
// Self-extracting images made by the real diskwright.exe, run under Wine:
// the shipped diskhatch at their front shows the "Create Floppy" window and
// writes the image to the virtual floppy in A: (or B:) on the NT device path.
// Drives A: and B: are image files; every outcome is checked on their bytes.
//
// The images and the disks they were read from stay in DW_STUB_RUN_DIR, where
// stub-runs makes the same images with the Linux diskwright, compares them
// byte for byte and writes both back with it.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "AppTestSupport.h"

namespace dw {
namespace apptest {
namespace {

struct Kind {
  const char* name;
  DWORD bytes;
};
const Kind kKinds[] = {{"720", 737280}, {"1440", 1474560}, {"1680", 1720320}};

std::string StubPath() {
  std::string p = ProgramPath();
  return p.substr(0, p.find_last_of("\\/") + 1) + "diskhatch.exe";
}

class SelfExtracting : public ::testing::Test {
 protected:
  void SetUp() override {
    MarkVersionAnswered();
    ASSERT_FALSE(Env("DW_FLOPPY_A").empty() || Env("DW_FLOPPY_B").empty() || Env("DW_STUB_RUN_DIR").empty())
        << "run through stub-runs with DW_FLOPPY_A, DW_FLOPPY_B and DW_STUB_RUN_DIR";
    a_ = WindowsPath(Env("DW_FLOPPY_A"));
    b_ = WindowsPath(Env("DW_FLOPPY_B"));
    dir_ = WindowsPath(Env("DW_STUB_RUN_DIR")) + "\\";
  }
  // The real diskwright.exe reads `disk` (put into A:) into `name`.
  std::string MakeImage(const std::string& name, const std::string& disk, const std::string& description) {
    EXPECT_TRUE(WriteFileBytes(a_, disk));
    DeleteFileA((dir_ + name).c_str());
    Diskwright app;
    EXPECT_TRUE(app.Start("/r \"" + dir_ + name + "\" /d \"" + description + "\" /f"));
    EXPECT_EQ(app.ExitCode(60000), 0);
    return dir_ + name;
  }

  std::string a_, b_, dir_;
};

TEST_F(SelfExtracting, EachSizeIsWrittenFromTheImageMadeByDiskwright) {
  const std::string stub = ReadFileBytes(StubPath());
  ASSERT_GT(stub.size(), 4096u);
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string k = kind.name;
    const std::string disk = NumberedDisk(kind.bytes, 0x51 + kind.bytes);
    ASSERT_TRUE(WriteFileBytes(dir_ + "disk-" + k + ".img", disk));  // for stub-runs
    const std::string image = MakeImage("win-" + k + ".exe", disk, "Disk of " + k + " kB");
    const std::string bytes = ReadFileBytes(image);
    EXPECT_EQ(bytes.compare(0, stub.size(), stub), 0) << "the image does not begin with diskhatch.exe";
    EXPECT_EQ(bytes.compare(stub.size(), 7, "BZh91AY"), 0);

    const std::string blank(kind.bytes, '\xF6');
    ASSERT_TRUE(WriteFileBytes(a_, blank));
    Hatch hatch;
    ASSERT_TRUE(hatch.Start(image));
    HWND window = hatch.WaitForWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(ui::ItemVisible(window, 1004));
    EXPECT_EQ(ui::ItemText(window, 1004), "Disk of " + k + " kB");
    if (k == "1440") KeepScreenshot("diskhatch-create-floppy", window);
    ASSERT_TRUE(hatch.Create());
    hatch.Answer("Floppy disk was successfully created!");
    EXPECT_EQ(hatch.ExitCode(), 0);
    EXPECT_TRUE(ReadFileBytes(a_) == disk) << "A: is not the image";
  }
}

TEST_F(SelfExtracting, SlashBWritesDriveBAndLeavesA) {
  const std::string disk = NumberedDisk(1474560, 3);
  const std::string image = MakeImage("b.exe", disk, "");
  const std::string other = NumberedDisk(1474560, 4);
  ASSERT_TRUE(WriteFileBytes(a_, other));
  ASSERT_TRUE(WriteFileBytes(b_, std::string(1474560, '\0')));
  Hatch hatch;
  ASSERT_TRUE(hatch.Start(image, "x /B"));
  HWND window = hatch.WaitForWindow();
  ASSERT_TRUE(window);
  EXPECT_FALSE(ui::ItemVisible(window, 1004));  // no description
  ASSERT_TRUE(hatch.Create());
  hatch.Answer("Floppy disk was successfully created!");
  EXPECT_EQ(hatch.ExitCode(), 0);
  EXPECT_TRUE(ReadFileBytes(b_) == disk) << "B: is not the image";
  EXPECT_TRUE(ReadFileBytes(a_) == other) << "A: was touched";
}

TEST_F(SelfExtracting, NoKeepsTheWindowAndTheCloseBoxEndsWithoutWriting) {
  const std::string image = MakeImage("no.exe", NumberedDisk(737280, 5), "kept");
  const std::string blank(737280, '\0');
  ASSERT_TRUE(WriteFileBytes(a_, blank));
  Hatch hatch;
  ASSERT_TRUE(hatch.Start(image));
  ASSERT_TRUE(hatch.Create(IDNO));
  HWND window = hatch.WaitForWindow();
  ASSERT_TRUE(window);
  Sleep(300);
  EXPECT_TRUE(IsWindowVisible(window));
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(hatch.ExitCode(), 0);
  EXPECT_TRUE(ReadFileBytes(a_) == blank);
}

TEST_F(SelfExtracting, StartedFromDriveAItRefusesWithoutItsWindow) {
  // The drive's files live in the folder Wine maps as A:.
  const std::string image = MakeImage("from-a.exe", NumberedDisk(737280, 8), "on a floppy");
  const std::string blank(737280, '\0');
  ASSERT_TRUE(WriteFileBytes(a_, blank));
  ASSERT_TRUE(CopyFileA(image.c_str(), "A:\\FROM-A.EXE", FALSE)) << GetLastError();
  for (const char* path : {"A:\\FROM-A.EXE", "a:\\from-a.exe"}) {
    SCOPED_TRACE(path);
    Hatch hatch;
    ASSERT_TRUE(hatch.Start(path));
    hatch.Answer("Copy the image file to the harddrive first");
    EXPECT_EQ(hatch.ExitCode(), -1);
    EXPECT_EQ(ui::FindWindowOf(hatch.Id(), "#32770", "Create Floppy"), nullptr);
  }
  EXPECT_TRUE(ReadFileBytes(a_) == blank);
}

TEST_F(SelfExtracting, ASecondImageBringsTheFirstToTheFrontAndWritesNothing) {
  const std::string first = MakeImage("first.exe", NumberedDisk(737280, 9), "first");
  const std::string second = MakeImage("second.exe", NumberedDisk(737280, 10), "second");
  const std::string blank(737280, '\0');
  ASSERT_TRUE(WriteFileBytes(a_, blank));
  Hatch one;
  ASSERT_TRUE(one.Start(first));
  HWND window = one.WaitForWindow();
  ASSERT_TRUE(window);
  // Minimised, it is restored as well.
  PostMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(ui::WaitUntil([&] { return IsIconic(window) != FALSE; })) << "the window did not minimise";
  Hatch two;
  ASSERT_TRUE(two.Start(second));
  EXPECT_EQ(two.ExitCode(), 0);
  EXPECT_EQ(ui::FindWindowOf(two.Id(), "#32770", "Create Floppy"), nullptr);
  EXPECT_TRUE(ui::WaitUntil([&] { return !IsIconic(window) && GetForegroundWindow() == window; }))
      << "the first window is not restored in front";
  EXPECT_EQ(ui::ItemText(window, 1004), "first");
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(one.ExitCode(), 0);
  EXPECT_TRUE(ReadFileBytes(a_) == blank);
}

// An image saved under a name outside the system code page (диск.exe): the
// stub finds its own file by its Unicode name, shows the description and
// writes the disk.
TEST_F(SelfExtracting, AUnicodeNamedImageShowsItsDescriptionAndWritesItsDisk) {
  const std::string disk = NumberedDisk(1474560, 15);
  const std::string image = MakeImage("unicode.exe", disk, "named in Cyrillic");
  std::wstring named(dir_.begin(), dir_.end());  // the run folder's name is ASCII
  named += L"\u0434\u0438\u0441\u043a.exe";
  ASSERT_TRUE(CopyFileW(std::wstring(image.begin(), image.end()).c_str(), named.c_str(), FALSE)) << GetLastError();
  const std::string blank(1474560, '\0');
  ASSERT_TRUE(WriteFileBytes(a_, blank));
  Hatch hatch;
  ASSERT_TRUE(hatch.Start(named));
  HWND window = hatch.WaitForWindow();
  ASSERT_TRUE(window);
  EXPECT_TRUE(ui::ItemVisible(window, 1004));
  EXPECT_EQ(ui::ItemText(window, 1004), "named in Cyrillic");
  ASSERT_TRUE(hatch.Create());
  hatch.Answer("Floppy disk was successfully created!");
  EXPECT_EQ(hatch.ExitCode(), 0);
  EXPECT_TRUE(ReadFileBytes(a_) == disk) << "A: is not the image";
}

// Refusals before the first sector: the disk stays as it was.
TEST_F(SelfExtracting, RefusalsLeaveTheDiskUnchanged) {
  const std::string hd = MakeImage("hd.exe", NumberedDisk(1474560, 11), "hd");
  const std::string dd = MakeImage("dd.exe", NumberedDisk(737280, 12), "dd");
  const std::string ed = MakeImage("ed.exe", NumberedDisk(1720320, 13), "ed");
  // The stub alone is a self-extracting file without an image.
  const std::string plain = dir_ + "plain.exe";
  ASSERT_TRUE(CopyFileA(StubPath().c_str(), plain.c_str(), FALSE));
  // A stream cut short: the stub, half of the stream, the trailer.
  const std::string whole = ReadFileBytes(hd);
  const std::string damaged = dir_ + "damaged.exe";
  const size_t stream = whole.find("BZh91AY");
  ASSERT_NE(stream, std::string::npos);
  ASSERT_TRUE(WriteFileBytes(damaged, whole.substr(0, stream + (whole.size() - 1024 - stream) / 2) +
                                          whole.substr(whole.size() - 1024)));
  struct Case {
    const std::string* image;
    DWORD diskBytes;
    std::string message;
  } cases[] = {
      {&hd, 737280, "The floppy disk doesn't match the image file.\nYou need a high density (HD) floppy disk."},
      {&dd, 1474560, "The floppy disk doesn't match the image file.\nYou need a double density (DD) floppy disk."},
      {&hd, 1720320, "The floppy disk doesn't match the image file.\nIt needs to be formatted to 1440kB."},
      {&ed, 1474560, "The floppy disk doesn't match the image file.\nIt needs to be formatted to 1680kB."},
      {&plain, 1474560, "This EXE file does not contain any image file"},
      {&damaged, 1474560, "Failed to read image file"},
      {&hd, 1474560 + 512, "Unable to determine floppy disk type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string disk = NumberedDisk(c.diskBytes, 14);
    ASSERT_TRUE(WriteFileBytes(a_, disk));
    Hatch hatch;
    ASSERT_TRUE(hatch.Start(*c.image));
    ASSERT_TRUE(hatch.Create());
    hatch.Answer(c.message);
    EXPECT_EQ(hatch.ExitCode(), 0);
    EXPECT_TRUE(ReadFileBytes(a_) == disk) << "the disk was touched";
  }
}

}  // namespace
}  // namespace apptest
}  // namespace dw
