// SPDX-License-Identifier: MIT
// diskwright.exe started as a user or the shell starts it: the first start
// with the file-type question, the window with an image from the command
// line, a second start handing its argument to the first, and the window
// position kept between starts.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "AppTestSupport.h"
#include "DescriptionTrailer.h"
#include "FileTypes.h"
#include "resource.h"

namespace dw {
namespace apptest {
namespace {

// Starts the built program as separate processes and judges it from outside, by its registry keys,
// windows, message boxes, exit codes and the files it leaves. The tests share the user's registry,
// the image file behind drive A: and the work folders, so what one test stores can be seen by the
// next. The FirstStart tests count on that: the first needs a registry without the program's keys,
// the later ones put back an older version to bring the question up again. The Interactive tests
// mark the question as answered before each test, so a plain start leads straight to the main
// window. One helper ends most sessions by closing the window and expecting exit code 0.
constexpr const char* kSettingsKey = "Software\\Morvane Software\\Diskwright\\Settings";
constexpr const char* kInitKey = "Software\\Morvane Software\\Diskwright\\Init";
constexpr const char* kInfoKey = "Software\\Morvane Software\\Diskwright\\Info";
constexpr const char* kQuestion = "Do you want files of type .IMG and .IMZ to be assigned to Diskwright (recommended)?";

// Gives 0 both for a key that cannot be opened and for a key without values, so a caller that
// needs the key to exist has to check that separately.
DWORD ValueCount(const char* key) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return 0;
  DWORD values = 0;
  RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(k);
  return values;
}

// The close is posted, not sent, so the test does not wait inside the other process's message
// handling; the wait is in ExitCode.
void CloseMainWindow(Diskwright& app, HWND window) {
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(app.ExitCode(), 0);
}

// Runs first in this run's fresh prefix.
TEST(FirstStart, AsksTheFileTypeQuestionOnceAndRegistersBothTypesOnYes) {
  // An earlier start leaves this key behind, and the question might then not come; the test stops
  // here instead of waiting for a message box.
  ASSERT_FALSE(UserKeyExists(kInfoKey)) << "needs a fresh prefix";
  const std::string program = ProgramPath();
  {
    // This instance has to be gone before the second start below, which would otherwise hand over
    // to it and end without a window of its own.
    Diskwright app;
    ASSERT_TRUE(app.Start(""));
    // The question comes before the main window, so it must be answered first; waiting for the
    // window first would time out.
    app.Answer(kQuestion, IDYES);
    HWND window = app.WaitForMainWindow();
    ASSERT_TRUE(window);
    KeepScreenshot("main-window-empty", window);
    CloseMainWindow(app, window);
  }
  for (const char* key : {kSettingsKey, kInitKey, kInfoKey}) EXPECT_TRUE(UserKeyExists(key)) << key;
  EXPECT_EQ(ValueCount(kSettingsKey), 0u) << "nothing is stored before the settings sheet's OK";
  std::string version;
  EXPECT_TRUE(GetUserString(kInfoKey, "Version", &version));
  EXPECT_EQ(version, "1.5.2");
  const struct {
    const char* ext;
    std::string progId;
    const char* icon;
  } types[] = {{".img", "DiskwrightFile", ",1"}, {".imz", "DiskwrightCompressedFile", ",2"}};
  for (const auto& t : types) {
    SCOPED_TRACE(t.ext);
    EXPECT_EQ(ClassesDefault(t.ext), t.progId);
    // The icon is the program's path with an index after a comma, so for .imz the value must be
    // the path followed by ",2".
    EXPECT_EQ(ClassesDefault(t.progId + "\\DefaultIcon"), program + t.icon);
    EXPECT_EQ(ClassesDefault(t.progId + "\\Shell\\open"), "&Open");
    // The quotes around the program and around %1 keep a path with spaces together as one
    // argument.
    EXPECT_EQ(ClassesDefault(t.progId + "\\Shell\\open\\command"), "\"" + program + "\" \"%1\"");
    EXPECT_EQ(ClassesDefault(t.progId + "\\Shell\\write_image_to_floppy_disk"), "&Write Image to Floppy Disk");
    EXPECT_EQ(ClassesDefault(t.progId + "\\Shell\\write_image_to_floppy_disk\\command"),
              "\"" + program + "\" /W \"%1\"");
    // The Shell key exists but has no default value. Windows then takes "open" as the default
    // verb, so a double click opens the image and does not start a write to the disk.
    EXPECT_EQ(ClassesDefault(t.progId + "\\Shell"), "<no value>");
    EXPECT_TRUE(IsTypeRegistered(t.ext, program));
    // The type counts as registered only for the program whose path is in the registry, so a copy
    // in another folder does not pass.
    EXPECT_FALSE(IsTypeRegistered(t.ext, "C:\\Another\\Copy\\diskwright.exe"));
  }

  // The next start goes straight to the window.
  Diskwright again;
  ASSERT_TRUE(again.Start(""));
  HWND window = again.WaitForMainWindow();
  ASSERT_TRUE(window) << "no main window without the question";
  CloseMainWindow(again, window);
}

TEST(FirstStart, AfterAnUpgradeNoStoresTheVersionAndRegistersNothing) {
  // A stored version older than 1.5.2 makes the program ask again. The two extension keys left by
  // the test before are deleted, so that "<no key>" at the end shows that No registered nothing.
  SetUserString(kInfoKey, "Version", "1.4.0");
  for (const char* key : {".img", ".imz"}) RegDeleteKeyA(HKEY_CLASSES_ROOT, key);
  Diskwright app;
  ASSERT_TRUE(app.Start(""));
  app.Answer(kQuestion, IDNO);
  HWND window = app.WaitForMainWindow();
  ASSERT_TRUE(window);
  CloseMainWindow(app, window);
  std::string version;
  // The version is stored after No as well as after Yes.
  EXPECT_TRUE(GetUserString(kInfoKey, "Version", &version));
  EXPECT_EQ(version, "1.5.2");
  EXPECT_EQ(ClassesDefault(".img"), "<no key>");
}

// The question comes after an upgrade even with confirmations suppressed, and
// before a command-line job, which then runs.
TEST(FirstStart, TheQuestionComesEvenWithSuppressAndBeforeACommandLineJob) {
  SetUserString(kInfoKey, "Version", "1.4.0");
  SetUserDword(kSettingsKey, "Suppress", 1);
  ASSERT_TRUE(WriteFileBytes(FloppyImagePath(), PatternDisk(3)));
  const std::string image = WorkFolder("first-start") + "after-question.img";
  DeleteFileA(image.c_str());
  Diskwright app;
  ASSERT_TRUE(app.Start("/r \"" + image + "\""));
  EXPECT_TRUE(app.Answer(kQuestion, IDNO));
  EXPECT_EQ(app.ExitCode(60000), 0);
  // An .img holds the sectors uncompressed plus the 1024-byte trailer, so the size alone shows
  // that a whole disk was read.
  EXPECT_EQ(ReadFileBytes(image).size(), kFloppyBytes + 1024u) << "the job did not run after the question";
  // Removes Suppress again; the Interactive tests wait for confirmation questions and share this
  // registry.
  DeleteUserKey(kSettingsKey);
}

// Each test gets drive A: with PatternDisk(5), an image with a description and one without. Tests
// that check for an untouched disk compare against that pattern or one they write themselves.
class Interactive : public ::testing::Test {
 protected:
  void SetUp() override {
    MarkVersionAnswered();
    ASSERT_TRUE(WriteFileBytes(FloppyImagePath(), PatternDisk(5)));  // a disk in drive A:
    dir_ = WorkFolder("interactive");
    described_ = dir_ + "described.imz";
    // The 3000 filler bytes are no compressed stream. That is enough here, because the test using
    // this file only looks at its description and never starts the write.
    WriteFileBytes(described_, std::string(3000, 'd') + BuildDescriptionTrailer("Windows 98 boot disk", 18));
    plain_ = dir_ + "b.img";
    WriteFileBytes(plain_, std::string(4096, 'b'));
  }
  std::string dir_, described_, plain_;
};

TEST_F(Interactive, AFileArgumentIsChosenForWritingWithItsDescription) {
  Diskwright app;
  ASSERT_TRUE(app.Start("\"" + described_ + "\""));
  HWND window = app.WaitForMainWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(ui::ItemText(window, IDC_WRITE_PATH), described_);
  EXPECT_TRUE(ui::ItemEnabled(window, IDC_START_WRITE));
  EXPECT_TRUE(ui::ItemVisible(window, IDC_WRITE_DESCRIPTION));
  EXPECT_EQ(ui::ItemText(window, IDC_WRITE_DESCRIPTION), "Windows 98 boot disk");
  // No read target has been chosen yet, so only the write side can be started.
  EXPECT_FALSE(ui::ItemEnabled(window, IDC_START_READ));
  KeepScreenshot("main-window-image-chosen", window);
  CloseMainWindow(app, window);
}

// The whole way through the window: Browse, the Save Image File dialog, a
// typed description, Start; the job runs with its progress window to the end.
TEST_F(Interactive, AReadTargetChosenAndDescribedInTheWindowIsReadOnStart) {
  const std::string image = dir_ + "from-the-window.imz";
  DeleteFileA(image.c_str());
  Diskwright app;
  ASSERT_TRUE(app.Start(""));
  HWND window = app.WaitForMainWindow();
  ASSERT_TRUE(window);
  ASSERT_TRUE(ChooseReadTarget(app, window, image));
  EXPECT_EQ(ui::ItemText(window, IDC_READ_DESCRIPTION), "Enter description here");
  EXPECT_TRUE(ui::ItemEnabled(window, IDC_START_READ));
  ui::SetItemText(window, IDC_READ_DESCRIPTION, "typed in the window");
  ui::Click(window, IDC_START_READ);
  std::string description;
  int sectors = 0;
  QuietSink quiet;
  // Both conditions are needed: the window may still be enabled just after the click, and the
  // trailer, being the last part of the file, can be read only once the image is complete.
  EXPECT_TRUE(ui::WaitUntil([&] {
    return IsWindowEnabled(window) && ReadDescriptionTrailer(image, &description, &sectors, quiet) == TRAILER_OK;
  }, 60000)) << "the read did not end";
  EXPECT_EQ(description, "typed in the window");
  EXPECT_EQ(ui::ItemText(window, IDC_READ_PATH), image);  // ready for another Start
  CloseMainWindow(app, window);
}

TEST_F(Interactive, ASecondStartHandsItsFileToTheFirstAndEnds) {
  Diskwright first;
  ASSERT_TRUE(first.Start(""));
  HWND window = first.WaitForMainWindow();
  ASSERT_TRUE(window);
  // Minimized first, so that the check below can tell whether the handover restored the window.
  ShowWindow(window, SW_MINIMIZE);
  {
    Diskwright second;
    ASSERT_TRUE(second.Start("\"" + plain_ + "\""));
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_EQ(ui::FindWindowOf(second.Id(), "#32770", kAppTitle), nullptr);
  }
  // Read without waiting: the path has to be in the first window by the time the second process
  // has ended.
  EXPECT_EQ(ui::ItemText(window, IDC_WRITE_PATH), plain_);
  EXPECT_TRUE(ui::ItemEnabled(window, IDC_START_WRITE));
  EXPECT_FALSE(IsIconic(window)) << "the first instance was not restored";
  CloseMainWindow(first, window);
}

// The shell's "Write Image to Floppy Disk" verb (/W "file") while a window is
// open: the window writes the image as its Start does. While it asks its
// question the verb is refused (4); a command-line job beside a running
// window is refused (4) and leaves no file.
TEST_F(Interactive, TheWriteVerbWithTheWindowOpenWritesTheImage) {
  const char* question =
      "This will overwrite the content of the floppy disk that is currently in the drive.\n"
      "Are you sure you want to do this?";
  const std::string image = dir_ + "verb.img";
  const std::string disk = NumberedDisk(kFloppyBytes, 31);
  ASSERT_TRUE(WriteFileBytes(image, disk + BuildDescriptionTrailer("verb disk", 18)));
  Diskwright first;
  ASSERT_TRUE(first.Start(""));
  HWND window = first.WaitForMainWindow();
  ASSERT_TRUE(window);
  {
    Diskwright second;
    ASSERT_TRUE(second.Start("/W \"" + image + "\""));
    // The second process must end before the question below is answered, so it hands the verb over
    // without waiting for the write.
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_EQ(ui::FindWindowOf(second.Id(), "#32770", kAppTitle), nullptr);
  }
  ASSERT_TRUE(first.Answer(question, IDYES));
  EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(window) && ReadFileBytes(FloppyImagePath()) == disk; }, 60000))
      << "the disk is not the image";
  EXPECT_EQ(ui::ItemText(window, IDC_WRITE_PATH), image);
  EXPECT_EQ(ui::ItemText(window, IDC_WRITE_DESCRIPTION), "verb disk");

  // The window asks its question: the verb is refused. (The drive may still
  // be closing behind the window that has just come back.)
  ASSERT_TRUE(ui::WaitUntil([&] { return WriteFileBytes(FloppyImagePath(), PatternDisk(6)); }));
  ui::Click(window, IDC_START_WRITE);
  // The question must be on screen before the next process starts, or its verb could still be
  // accepted. The main window has the same class and title as the message box, so the box is
  // recognized by its text.
  ASSERT_TRUE(ui::WaitForWindow(first.Id(), "#32770", kAppTitle, ui::kDefaultTimeoutMs, false,
                                [&](HWND box) { return ui::ItemText(box, 0xFFFF) == question; }));
  {
    Diskwright busy;
    ASSERT_TRUE(busy.Start("/w \"" + plain_ + "\""));
    busy.Answer("Diskwright is busy with another job.\nTry again when it has finished.");
    EXPECT_EQ(busy.ExitCode(), 4);
  }
  ASSERT_TRUE(first.Answer(question, IDNO));
  EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(window); }));
  // Still the earlier image, not plain_: the refused verb did not change the window's choice.
  EXPECT_EQ(ui::ItemText(window, IDC_WRITE_PATH), image);

  // A command-line job of its own: refused, nothing read.
  const std::string target = dir_ + "y.img";
  DeleteFileA(target.c_str());
  {
    Diskwright job;
    ASSERT_TRUE(job.Start("/b /r \"" + target + "\" /f"));
    job.Answer("Diskwright is already running.\nClose it to run a command-line job.");
    EXPECT_EQ(job.ExitCode(), 4);
  }
  EXPECT_FALSE(FileExists(target));
  // Covers the write answered with No as well as the refused verb and job.
  EXPECT_TRUE(ReadFileBytes(FloppyImagePath()) == PatternDisk(6)) << "the disk was touched";
  CloseMainWindow(first, window);
}

// The write verb of a file that cannot be opened says so, and asks nothing
// about the disk; with the settings sheet open the verb is refused (4), and
// no job runs beneath the sheet.
TEST_F(Interactive, TheWriteVerbOfAMissingFileOrUnderTheSettingsSheetWritesNothing) {
  Diskwright first;
  ASSERT_TRUE(first.Start(""));
  HWND window = first.WaitForMainWindow();
  ASSERT_TRUE(window);
  const std::string missing = dir_ + "missing.img";
  DeleteFileA(missing.c_str());
  {
    Diskwright second;
    ASSERT_TRUE(second.Start("/w \"" + missing + "\""));
    // The message comes from the first process, which opens the file; the second returns 0 because
    // its handover succeeded.
    EXPECT_TRUE(first.Answer("Unable to open " + missing));
    EXPECT_EQ(second.ExitCode(), 0);
  }
  EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(window) != FALSE; }));
  const char* question =
      "This will overwrite the content of the floppy disk that is currently in the drive.\n"
      "Are you sure you want to do this?";
  // A wait that is meant to run out: the question could come late, so a single look would prove
  // little. A passing run spends the full 2000 ms here.
  EXPECT_EQ(ui::WaitForWindow(first.Id(), "#32770", kAppTitle, 2000, false,
                              [&](HWND box) { return ui::ItemText(box, 0xFFFF) == question; }),
            nullptr)
      << "the disk's question was asked after all";

  // Posted, so that the test can go on while the sheet is open.
  PostMessageA(window, WM_COMMAND, ID_SETTINGS, 0);
  HWND sheet = ui::WaitForDialog(first.Id(), "Settings");
  ASSERT_TRUE(sheet);
  {
    Diskwright busy;
    ASSERT_TRUE(busy.Start("/w \"" + plain_ + "\""));
    busy.Answer("Diskwright is busy with another job.\nTry again when it has finished.");
    EXPECT_EQ(busy.ExitCode(), 4);
  }
  EXPECT_TRUE(IsWindow(sheet));
  PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(ui::WaitUntil([&] { return !IsWindow(sheet) && IsWindowEnabled(window); }));
  EXPECT_TRUE(ReadFileBytes(FloppyImagePath()) == PatternDisk(5)) << "the disk was touched";
  // Neither the missing file nor the refused plain_ was taken over as the file to write.
  EXPECT_EQ(ui::ItemText(window, IDC_WRITE_PATH), "");
  CloseMainWindow(first, window);
}

TEST_F(Interactive, ThePositionIsRestoredAtTheNextStart) {
  {
    Diskwright app;
    ASSERT_TRUE(app.Start(""));
    HWND window = app.WaitForMainWindow();
    ASSERT_TRUE(window);
    // The flags make Windows ignore the zero size and the null window, so only the position
    // changes.
    SetWindowPos(window, nullptr, 140, 96, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    CloseMainWindow(app, window);
  }
  Diskwright app;
  ASSERT_TRUE(app.Start(""));
  HWND window = app.WaitForMainWindow();
  ASSERT_TRUE(window);
  RECT r;
  GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 140);
  EXPECT_EQ(r.top, 96);
  CloseMainWindow(app, window);
}

TEST_F(Interactive, AFileArgumentThatCannotBeOpenedEndsWith106) {
  const std::string missing = dir_ + "missing.img";
  DeleteFileA(missing.c_str());
  Diskwright app;
  ASSERT_TRUE(app.Start("\"" + missing + "\""));
  EXPECT_TRUE(app.Answer("Unable to open " + missing));
  // With no window open to take the file, the start itself fails with -1 after the message, unlike
  // the 4 of a refused job.
  EXPECT_EQ(app.ExitCode(), -1);
}

// The instance mapping names the running window and goes with the process; a
// second start without an argument brings the first back silently.
TEST_F(Interactive, TheInstanceMappingLivesWithTheProgramAndASecondStartRestoresTheFirst) {
  const char* name = "CInstanceChecker_MMF_Diskwright";
  Diskwright first;
  ASSERT_TRUE(first.Start(""));
  HWND window = first.WaitForMainWindow();
  ASSERT_TRUE(window);
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
  ASSERT_TRUE(mapping) << "no instance mapping while the program runs";
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4);
  ASSERT_TRUE(view);
  // The mapping starts with the window handle as 32 bits. Windows handles have only 32 significant
  // bits, so the narrowing cast loses nothing in a 64-bit build either.
  EXPECT_EQ(*static_cast<const DWORD*>(view), static_cast<DWORD>(reinterpret_cast<UINT_PTR>(window)));
  // View and handle have to be released here: a mapping lives as long as anyone holds it, and the
  // test's own hold would make the last check find it after the program has ended.
  UnmapViewOfFile(view);
  CloseHandle(mapping);

  ShowWindow(window, SW_MINIMIZE);
  {
    Diskwright second;
    ASSERT_TRUE(second.Start(""));
    EXPECT_EQ(second.ExitCode(), 0);
  }
  EXPECT_TRUE(ui::WaitUntil([&] { return !IsIconic(window); })) << "the first instance was not restored";
  // The main window is itself a dialog with this class and title, so finding exactly it is the
  // expected result, not nullptr.
  EXPECT_EQ(ui::FindWindowOf(first.Id(), "#32770", kAppTitle), window) << "a second window or a message box";
  EXPECT_EQ(ui::ItemText(window, IDC_WRITE_PATH), "");
  CloseMainWindow(first, window);
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, name), nullptr) << "the mapping outlived the program";
}

}  // namespace
}  // namespace apptest
}  // namespace dw
