// SPDX-License-Identifier: MIT
// diskhatch's parts without a window: its trailer reader, the mapping of the
// shared job's messages onto its own table, its string table, and the
// resources of the shipped diskhatch.exe (version, icon, both templates).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "JobMessages.h"
#include "OwnTrailer.h"
#include "WinApp.h"

namespace dw {
namespace {

// A 1024-byte block holding `text` and zeros.
OwnTrailer Parse(const std::string& text) {
  char block[1024] = {};
  std::memcpy(block, text.data(), text.size() < sizeof block ? text.size() : sizeof block);
  return ParseOwnTrailer(block);
}

TEST(OwnTrailer, ReadsDescriptionAndSectorsOfTheCurrentLayoutOnly) {
  struct Case {
    const char* name;
    std::string text;
    std::string description;
    int32_t sectors;
  } cases[] = {
      {"written by diskwright", "[FileVersion 002] [Description Work disk\x01] [SectorsPerTrack 18]", "Work disk", 18},
      {"any version number", "[FileVersion 999] [Description new\x01] [SectorsPerTrack 21]", "new", 21},
      {"no version tag", "[FileVersio 002] [Description x\x01] [SectorsPerTrack 18]", "", 0},
      {"tag not at the start", " [FileVersion 002] [Description x\x01] [SectorsPerTrack 18]", "", 0},
      {"no description tag", "[FileVersion 002] [SectorsPerTrack 9]", "", 9},
      {"empty description", "[FileVersion 002] [Description \x01] [SectorsPerTrack 9]", "", 9},
      {"description without its end byte", "[FileVersion 002] [Description open] [SectorsPerTrack 9]", "", 9},
      {"no sectors tag", "[FileVersion 001] [Description old\x01]", "old", 0},
      {"sign and digits", "[FileVersion 002] [SectorsPerTrack -7x]", "", -7},
      {"no digits", "[FileVersion 002] [SectorsPerTrack x18]", "", 0},
      {"text ends at a NUL", std::string("[FileVersion 002] [Description a\x01]\0[SectorsPerTrack 18]", 55), "a", 0},
      {"description may hold brackets", "[FileVersion 002] [Description [x] y\x01] [SectorsPerTrack 18]", "[x] y", 18},
      {"nothing after the first NUL",
       std::string("[FileVersion 002]\0[Description abc\x01] [SectorsPerTrack 18]", 57), "", 0},
      {"sectors field behind the description's end",
       "[FileVersion 002] [Description [SectorsPerTrack 9]\x01] [SectorsPerTrack 18]", "[SectorsPerTrack 9]", 18},
  };
  for (const Case& c : cases) {
    OwnTrailer t = Parse(c.text);
    EXPECT_EQ(t.description, c.description) << c.name;
    EXPECT_EQ(t.sectorsPerTrack, c.sectors) << c.name;
  }
}

TEST(OwnTrailer, ReadsTheLastKilobyteOfTheFile) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string path = std::string(temp) + "own-trailer.exe";
  std::string block = "[FileVersion 002] [Description Behind the stream\x01] [SectorsPerTrack 9]";
  block.resize(1024, '\0');
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  const std::string front(5000, 'S');
  std::fwrite(front.data(), 1, front.size(), f);
  std::fwrite(block.data(), 1, block.size(), f);
  std::fclose(f);
  OwnTrailer t = ReadOwnTrailer(path);
  EXPECT_EQ(t.description, "Behind the stream");
  EXPECT_EQ(t.sectorsPerTrack, 9);

  // Shorter than a trailer, or missing: nothing.
  f = std::fopen(path.c_str(), "wb");
  std::fwrite(block.data(), 1, 600, f);
  std::fclose(f);
  EXPECT_EQ(ReadOwnTrailer(path).description, "");
  DeleteFileA(path.c_str());
  EXPECT_EQ(ReadOwnTrailer(path).sectorsPerTrack, 0);
}

TEST(JobMessages, TheSharedJobSpeaksWithDiskhatchsTable) {
  JobMessageContext context;
  context.drive = "B:";
  context.imagePath = "C:\\images\\disk.exe";
  context.lastWriteError = 21;
  const std::string sectorText =
      "Failed to write sector on floppy disk (error: 21). Please make sure that:\n\n1) The floppy disk matches the "
      "image file (DD or HD)\n2) It's been formatted in the correct format (720, 1.44, etc)\n3) It doesn't contain "
      "any bad sectors";
  struct Case {
    int jobId;
    std::string jobText;
    MsgKind kind;
    int hatchId;
    std::string text;
  } cases[] = {
      {106, "Unable to open B:", MsgKind::DriveOpenFailed, 2, "Unable to open B:"},
      {106, "Unable to open C:\\images\\disk.exe", MsgKind::Note, 2, "Unable to open C:\\images\\disk.exe"},
      {106, "Unable to open C:\\images\\disk.exe", MsgKind::ImageOpenFailed, 57345,
       "Unable to open C:\\images\\disk.exe.\nConflicting anti-virus software could be causing this problem."},
      {57667, "Unable to determine floppy disk type", MsgKind::Note, 3, "Unable to determine floppy disk type"},
      {122, "Failed to read image file", MsgKind::Note, 4, "Failed to read image file"},
      {118, "Failed to write sector on floppy disk (error: 21).\nThe disk is probably bad and should be replaced.",
       MsgKind::Note, 5, sectorText},
      {57676, sectorText, MsgKind::Note, 5, sectorText},
      // A program that names device errors would add the system's reason;
      // the stub's texts stay its own.
      {57701, "Unable to open B:: The device is not ready.", MsgKind::DriveOpenFailed, 2, "Unable to open B:"},
      {57703, "", MsgKind::Note, 5, sectorText},
      {57704, "", MsgKind::Note, 5, sectorText},
      {57668, "The floppy disk is write protected", MsgKind::Note, 7, "The floppy disk is write protected"},
      {57669, "This EXE file does not contain any image file", MsgKind::Note, 11,
       "This EXE file does not contain any image file"},
      {57674, "The floppy disk doesn't match the image file.\nYou need a high density (HD) floppy disk.", MsgKind::Note, 12,
       "The floppy disk doesn't match the image file.\nYou need a high density (HD) floppy disk."},
      {57675, "The floppy disk doesn't match the image file.\nIt needs to be formatted to 1680kB.", MsgKind::Note, 13,
       "The floppy disk doesn't match the image file.\nIt needs to be formatted to 1680kB."},
      // The job's refusals of a damaged, short or foreign image are the stub's 4.
      {57720, "C:\\images\\disk.exe is not an image file.\nNothing was written to the floppy disk.", MsgKind::Note, 4,
       "Failed to read image file"},
      {57721, "The image file is damaged or incomplete.\nNothing was written to the floppy disk.", MsgKind::Note, 4,
       "Failed to read image file"},
      {57722, "The image file doesn't match the size of the floppy disk (1440 kB).\nNothing was written to the floppy disk.",
       MsgKind::Note, 4, "Failed to read image file"},
  };
  for (const Case& c : cases) {
    Message job;
    job.id = c.jobId;
    job.text = c.jobText;
    job.kind = c.kind;
    HatchMessage m = HatchMessageForJob(job, context);
    EXPECT_EQ(m.id, c.hatchId) << c.jobId << " " << c.jobText;
    EXPECT_EQ(m.text, c.text) << c.jobId;
  }
}

TEST(StubResources, StringTableHoldsDiskhatchsOwnTexts) {
  const std::pair<UINT, const char*> strings[] = {
      {1, "The operation was cancelled"},
      {2, "Unable to open %s"},
      {3, "Unable to determine floppy disk type"},
      {4, "Failed to read image file"},
      {5, "Failed to write sector on floppy disk (error: %d). Please make sure that:\n\n1) The floppy disk matches the "
          "image file (DD or HD)\n2) It's been formatted in the correct format (720, 1.44, etc)\n3) It doesn't "
          "contain any bad sectors"},
      {6, "Writing floppy (%s)"},
      {7, "The floppy disk is write protected"},
      {8, "Copy the image file to the harddrive first"},
      {9, "This will overwrite the content of the floppy disk that is currently in the drive.\nAre you sure you want "
          "to do this?"},
      {10, "%d kB copied (%s kB/sec)"},
      {11, "This EXE file does not contain any image file"},
      {12, "The floppy disk doesn't match the image file.\nYou need a %s floppy disk."},
      {13, "The floppy disk doesn't match the image file.\nIt needs to be formatted to %dkB."},
      {14, "Floppy disk was successfully created!"},
      {15, "Verifying floppy (%s)"},
      {16, "Verification failed: the floppy disk differs from the image file at cylinder %d, head %d, sector %d"},
      {17, "Verification failed: the floppy disk cannot be read at cylinder %d, head %d, sector %d (error: %d).\nThe "
           "disk is probably bad and should be replaced."},
      {18, "The floppy disk was written but not verified."},
      {19, "%d kB verified (%s kB/sec)"},
      {57344, "Diskhatch"},
      {57345, "Unable to open %s.\nConflicting anti-virus software could be causing this problem."},
  };
  for (const auto& s : strings) EXPECT_EQ(LoadResString(s.first), s.second) << s.first;
  std::string none;
  EXPECT_FALSE(LoadResString(20, &none));
  EXPECT_FALSE(LoadResString(1000, &none));  // no tooltip texts
}

// ---- the shipped program file --------------------------------------------------

std::string ShippedStub() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p = path;
  return p.substr(0, p.find_last_of("\\/") + 1) + "diskhatch.exe";
}

std::string VersionString(const std::vector<char>& info, const char* name) {
  char* value = nullptr;
  UINT size = 0;
  std::string key = std::string("\\StringFileInfo\\040904b0\\") + name;
  if (!VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &size) || !value) return "";
  return value;
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST(StubProgramFile, CarriesVersionIconAndBothWindows) {
  const std::string path = ShippedStub();
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  ASSERT_GT(size, 0u) << path;
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010001u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00030000u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010001u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00030000u);
  EXPECT_EQ(VersionString(info, "Comments"), "Uncompresses the content of this file to a floppy disk");
  EXPECT_EQ(VersionString(info, "ProductName"), "Diskhatch");
  EXPECT_EQ(VersionString(info, "FileDescription"), "Diskhatch");

  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(module);
  EXPECT_TRUE(FindResourceA(module, MAKEINTRESOURCEA(128), MAKEINTRESOURCEA(14))) << "icon group 128";

  // Dialog 102 and 129 as the program creates them.
  HWND main = CreateDialogParamA(module, MAKEINTRESOURCEA(102), nullptr, PlainDialogProc, 0);
  ASSERT_TRUE(main);
  char text[256];
  GetWindowTextA(main, text, sizeof text);
  EXPECT_STREQ(text, "Create Floppy");
  EXPECT_TRUE(GetWindowLongA(main, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_TRUE(GetWindowLongA(main, GWL_STYLE) & WS_SYSMENU);
  RECT units = {0, 0, 179, 111}, client;
  MapDialogRect(main, &units);
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, units.right);
  EXPECT_EQ(client.bottom, units.bottom);
  GetDlgItemTextA(main, 1000, text, sizeof text);
  EXPECT_STREQ(text, "Create Floppy");
  EXPECT_TRUE(GetWindowLongA(GetDlgItem(main, 1000), GWL_STYLE) & BS_DEFPUSHBUTTON);
  HWND description = GetDlgItem(main, 1004);
  ASSERT_TRUE(description);
  EXPECT_FALSE(GetWindowLongA(description, GWL_STYLE) & WS_VISIBLE);
  const LONG editStyle = GetWindowLongA(description, GWL_STYLE);
  EXPECT_TRUE(editStyle & ES_READONLY);
  EXPECT_TRUE(editStyle & ES_CENTER);
  // The dialog manager draws a bordered edit with the sunken edge.
  EXPECT_TRUE((editStyle & WS_BORDER) || (GetWindowLongA(description, GWL_EXSTYLE) & WS_EX_CLIENTEDGE));
  std::vector<std::string> statics;
  for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    GetWindowTextA(child, text, sizeof text);
    if (GetDlgCtrlID(child) != 1000 && GetDlgCtrlID(child) != 1004) statics.push_back(text);
  }
  EXPECT_EQ(statics, (std::vector<std::string>{"Instructions", "1) Place a write enabled floppy disk in the drive",
                                               "2) Click on the \"Create Floppy\" button below",
                                               "3) Wait for the copy process to finish"}));
  DestroyWindow(main);

  HWND progress = CreateDialogParamA(module, MAKEINTRESOURCEA(129), nullptr, PlainDialogProc, 0);
  ASSERT_TRUE(progress);
  GetWindowTextA(progress, text, sizeof text);
  EXPECT_STREQ(text, "Progress");
  units = {0, 0, 251, 81};
  MapDialogRect(progress, &units);
  GetClientRect(progress, &client);
  EXPECT_EQ(client.right, units.right);
  EXPECT_EQ(client.bottom, units.bottom);
  GetDlgItemTextA(progress, IDCANCEL, text, sizeof text);
  EXPECT_STREQ(text, "Cancel");
  GetClassNameA(GetDlgItem(progress, 1001), text, sizeof text);
  EXPECT_STREQ(text, "msctls_progress32");
  GetDlgItemTextA(progress, 1003, text, sizeof text);
  EXPECT_STREQ(text, "Getting diskinfo...");
  GetDlgItemTextA(progress, 1002, text, sizeof text);
  EXPECT_STREQ(text, "0 kB copied (0 kB/sec)");
  DestroyWindow(progress);
  FreeLibrary(module);
}

TEST(StubProgramFile, BeginsWithTheHeaderBytesHoldsNoStreamMarkerAndFitsItsSize) {
  FILE* f = std::fopen(ShippedStub().c_str(), "rb");
  ASSERT_TRUE(f);
  std::string bytes;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
  std::fclose(f);
  EXPECT_EQ(bytes.substr(0, 7), std::string("MZ\x90\0\3\0\0", 7));
  EXPECT_EQ(bytes.find("BZh91AY"), std::string::npos);
  EXPECT_LE(bytes.size(), 81920u);  // the room self-extracting images have always given it
  EXPECT_LE(bytes.size(), 65536u);  // its size goal, which the build enforces
  EXPECT_EQ(bytes.size() % 4, 0u);
}

}  // namespace
}  // namespace dw
