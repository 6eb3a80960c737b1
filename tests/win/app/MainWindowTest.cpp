// SPDX-License-Identifier: MIT
// The main window in this process, driven from a second thread through the UI
// driver, with an in-memory floppy whose reads can be held: the two groups,
// files dropped and forwarded, the key rules, Start with the progress window,
// Cancel, and the window position in the registry.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>

#include <atomic>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "DescriptionTrailer.h"
#include "DiskwrightDlg.h"
#include "DrivenWindow.h"
#include "ImageFileDialogs.h"
#include "MemoryFloppyDevice.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "UiDriver.h"
#include "WinPlatformFlags.h"
#include "resource.h"

namespace dw {
namespace {

using apptest::AcceptName;
using apptest::FileExists;
using apptest::ReadFileBytes;
using apptest::WriteFileBytes;

// Reads block once `holdAfter` chunks have been read, until released; a
// held read may then fail (the end of a disk, a sector gone bad).
class HeldDevice : public test::MemoryFloppyDevice {
 public:
  HeldDevice(std::shared_ptr<test::MemoryDisk> disk, HANDLE release, int holdAfter, bool failHeldRead)
      : MemoryFloppyDevice(std::move(disk)), release_(release), holdAfter_(holdAfter), failHeldRead_(failHeldRead) {}
  int ReadChunk(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) override {
    if (holdAfter_ >= 0 && reads_++ == holdAfter_) {
      WaitForSingleObject(release_, INFINITE);
      if (failHeldRead_) {
        error->code = 23;
        return -1;
      }
    }
    return MemoryFloppyDevice::ReadChunk(position, buffer, bytes, error);
  }

 private:
  HANDLE release_;
  int holdAfter_;
  bool failHeldRead_;
  int reads_ = 0;
};

class TestDiskwrightDlg : public CDiskwrightDlg {
 public:
  // Jobs after the first hold on `laterRelease` when it is set.
  std::unique_ptr<FloppyDevice> CreateDevice(const std::string&) override {
    const bool first = devices++ == 0;
    HANDLE event = first || !laterRelease ? release : laterRelease;
    return std::make_unique<HeldDevice>(disk, event, holdAfter, first && failHeldRead);
  }
  std::shared_ptr<test::MemoryDisk> disk = test::MemoryDisk::Formatted(18);
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE laterRelease = nullptr;
  int holdAfter = -1;  // never hold
  bool failHeldRead = false;
  std::atomic<int> devices{0};
};

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    DetectWindowsFamily();
    g_settings = Settings();
    dir_ = apptest::WorkFolder("window");
    dialog_.SetArguments({"diskwright.exe"});
  }
  // Runs the window modally here while `script` drives it from another thread.
  void Run(const std::function<void(HWND)>& script) { apptest::RunDriven(dialog_, script); }
  static bool Visible(HWND w, int id) { return ui::ItemVisible(w, id); }
  static bool Enabled(HWND w, int id) { return ui::ItemEnabled(w, id); }
  static void Forward(HWND w, const std::string& text) {
    COPYDATASTRUCT data = {0, static_cast<DWORD>(text.size() + 1), const_cast<char*>(text.c_str())};
    SendMessageA(w, WM_COPYDATA, 1, reinterpret_cast<LPARAM>(&data));
  }
  // Drops `files` on the window as the shell does (WM_DROPFILES, sent).
  static void Drop(HWND w, const std::vector<std::string>& files) {
    std::string names;
    for (const std::string& file : files) names += file + '\0';
    names += '\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size());
    GlobalUnlock(memory);
    SendMessageA(w, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  }
  static bool Answer(const std::string& text, int button = IDOK) {
    std::string seen;
    bool ok = ui::AnswerMessageBox(GetCurrentProcessId(), "Diskwright", text, button, ui::kDefaultTimeoutMs, &seen);
    EXPECT_TRUE(ok) << "no box \"" << text << "\", seen \"" << seen << "\"";
    return ok;
  }
  // Chooses `image` as the read target; the window thread is idle.
  void ChooseReadTarget(const std::string& image) {
    DeleteFileA(image.c_str());
    dialog_.Choices().readImagePath = image;
    dialog_.SelectReadImage(image);
  }
  // Starts a read of `image` and cancels it once its progress window shows
  // `title` (any title when empty); true once the window takes input again.
  bool StartAndCancelRead(HWND w, const std::string& image, const std::string& title = "") {
    ChooseReadTarget(image);
    ui::Click(w, IDC_START_READ);
    HWND progress = ui::WaitForDialog(GetCurrentProcessId(), "Progress [");
    if (!progress) return false;
    if (!title.empty() && !ui::WaitUntil([&] { return ui::Text(progress) == title; })) return false;
    ui::Click(progress, IDCANCEL);
    return Answer("The operation was cancelled") && ui::WaitUntil([&] { return IsWindowEnabled(w); });
  }
  std::string ImageWithDescription(const std::string& name, const std::string& description) {
    std::string path = dir_ + name;
    WriteFileBytes(path, std::string(2048, 'x') + BuildDescriptionTrailer(description, 18));
    return path;
  }

  TestDiskwrightDlg dialog_;
  std::string dir_;
};

TEST_F(MainWindow, OpensEmptyWithOnlyTheBrowseButtonsWorking) {
  Run([&](HWND w) {
    EXPECT_EQ(ui::Text(w), "Diskwright");
    EXPECT_TRUE(GetMenu(w));
    for (int id : {IDC_BROWSE_READ, IDC_BROWSE_WRITE}) EXPECT_TRUE(Enabled(w, id)) << id;
    for (int id : {IDC_READ_PATH, IDC_START_READ, IDC_WRITE_PATH, IDC_START_WRITE}) EXPECT_FALSE(Enabled(w, id)) << id;
    for (int id : {IDC_READ_DESCRIPTION, IDC_WRITE_DESCRIPTION}) EXPECT_FALSE(Visible(w, id)) << id;
    EXPECT_TRUE(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    EXPECT_EQ(SendMessageA(w, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME))));
  });
}

// Commandline Help runs over the window and gives it back. (The other menu
// commands open dialogs that their own tests drive.)
TEST_F(MainWindow, CommandlineHelpRunsOverTheWindow) {
  Run([&](HWND w) {
    PostMessageA(w, WM_COMMAND, ID_COMMANDLINE_HELP, 0);
    HWND help = ui::WaitForDialog(GetCurrentProcessId(), "Commandline Help");
    ASSERT_TRUE(help);
    EXPECT_EQ(GetWindow(help, GW_OWNER), w);
    ui::Click(help, IDOK);
    EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(w); }));
  });
}

// Escape and Enter in the path fields do nothing; Exit closes the window.
TEST_F(MainWindow, EscapeAndEnterInThePathFieldsDoNothing) {
  const std::string image = ImageWithDescription("keys.imz", "keys");
  Run([&](HWND w) {
    Forward(w, image);
    SendMessageA(w, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(w, IDC_WRITE_PATH)), TRUE);
    ui::PressKey(w, VK_ESCAPE);
    ui::PressKey(w, VK_RETURN);
    // Posted after the keys: handled only if they left the window running.
    PostMessageA(w, WM_COMMAND, ID_COMMANDLINE_HELP, 0);
    HWND help = ui::WaitForDialog(GetCurrentProcessId(), "Commandline Help");
    ASSERT_TRUE(help) << "a key closed the window";
    ui::Click(help, IDOK);
    EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(w); }));
    EXPECT_EQ(ui::ItemText(w, IDC_WRITE_PATH), image);
    PostMessageA(w, WM_COMMAND, ID_APP_EXIT, 0);
    EXPECT_TRUE(ui::WaitUntil([&] { return !IsWindow(w); }));
  });
}

HWND FindChild(HWND parent, const std::function<bool(HWND)>& match) {
  struct Search {
    const std::function<bool(HWND)>* match;
    HWND found;
  } search = {&match, nullptr};
  struct Visit {
    static BOOL CALLBACK Child(HWND child, LPARAM p) {
      auto* s = reinterpret_cast<Search*>(p);
      if (!(*s->match)(child)) return TRUE;
      s->found = child;
      return FALSE;
    }
  };
  EnumChildWindows(parent, Visit::Child, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool IsClass(HWND window, const char* name) {
  char buffer[64];
  GetClassNameA(window, buffer, sizeof buffer);
  return lstrcmpiA(buffer, name) == 0;
}

// Selects the file `name` in the file dialog's list, as a click would.
bool SelectFile(HWND fileDialog, const std::string& name) {
  HWND list = FindChild(fileDialog, [](HWND w) { return IsClass(w, "SysListView32"); });
  if (!list) return false;
  int index = -1;
  ui::WaitUntil([&] {
    LVFINDINFOA find = {};
    find.flags = LVFI_STRING;
    find.psz = name.c_str();
    index = static_cast<int>(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
    return index >= 0;
  });
  if (index < 0) return false;
  LVITEMA item = {};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = 0;
  SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  return SendMessageA(list, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item)) != 0;
}

TEST_F(MainWindow, OpenImageFileShowsTheDescriptionOfTheSelectedFile) {
  ImageWithDescription("panel.imz", "Shown in the panel");
  WriteFileBytes(dir_ + "raw.img", std::string(4096, 'r'));
  SetCurrentDirectoryA(dir_.c_str());
  Run([&](HWND w) {
    PostMessageA(w, WM_COMMAND, IDC_BROWSE_WRITE, 0);
    HWND open = ui::WaitForDialog(GetCurrentProcessId(), "Open Image File");
    ASSERT_TRUE(open) << "no Open Image File dialog";
    HWND panel = FindChild(open, [](HWND c) { return GetDlgItem(c, IDC_PANEL_DESCRIPTION) != nullptr; });
    ASSERT_TRUE(panel) << "no description panel";
    HWND field = GetDlgItem(panel, IDC_PANEL_DESCRIPTION);
    EXPECT_FALSE(IsWindowVisible(field));
    // Template 152 (x 130) with the 88-byte record, else 153 (x 54).
    RECT expected = {ImageDialogStructSize() == 88 ? 130 : 54, 1, 0, 0};
    MapDialogRect(panel, &expected);
    RECT placed;
    GetWindowRect(field, &placed);
    POINT corner = {placed.left, placed.top};
    ScreenToClient(panel, &corner);
    EXPECT_EQ(corner.x, expected.left);
    ASSERT_TRUE(SelectFile(open, "panel.imz"));
    EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowVisible(field) && ui::Text(field) == "Shown in the panel"; }));
    EXPECT_TRUE(Visible(panel, IDC_PANEL_LABEL));
    apptest::KeepScreenshot("open-image-file", open);
    ASSERT_TRUE(SelectFile(open, "raw.img"));
    EXPECT_TRUE(ui::WaitUntil([&] { return !IsWindowVisible(field); })) << "a file without trailer keeps the panel";
    EXPECT_FALSE(Visible(panel, IDC_PANEL_LABEL));

    // Windows 2000 and Me: the field follows the dialog's width, never below
    // 246 pixels; older systems (the 76-byte record) leave it as it is.
    RECT r, before;
    GetWindowRect(open, &r);
    GetWindowRect(field, &before);
    SetWindowPos(open, nullptr, 0, 0, r.right - r.left + 200, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    if (ImageDialogStructSize() == 88) {
      EXPECT_TRUE(ui::WaitUntil([&] {
        RECT p, f;
        GetWindowRect(panel, &p);
        GetWindowRect(field, &f);
        return f.right - f.left == std::max<long>(p.right - p.left - 317, 246);
      }));
    } else {
      RECT after;
      GetWindowRect(field, &after);
      EXPECT_EQ(after.right - after.left, before.right - before.left);
    }

    AcceptName(open, "panel.imz");
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::ItemText(w, IDC_WRITE_PATH) == dir_ + "panel.imz"; }));
    EXPECT_EQ(ui::ItemText(w, IDC_WRITE_DESCRIPTION), "Shown in the panel");
    EXPECT_TRUE(Visible(w, IDC_WRITE_DESCRIPTION));
  });
}

TEST_F(MainWindow, SaveImageFileOpensOnTheFilterOfTheLastAcceptedName) {
  SetCurrentDirectoryA(dir_.c_str());
  Run([&](HWND w) {
    const std::pair<std::string, LRESULT> steps[] = {{"new.img", 0}, {"next.exe", 1}, {"last.imz", 2}};
    for (const auto& step : steps) {
      SCOPED_TRACE(step.first);
      PostMessageA(w, WM_COMMAND, IDC_BROWSE_READ, 0);
      HWND save = ui::WaitForDialog(GetCurrentProcessId(), "Save Image File");
      ASSERT_TRUE(save) << "no Save Image File dialog";
      EXPECT_EQ(SendDlgItemMessageA(save, 0x470, CB_GETCURSEL, 0, 0), step.second);  // cmb1
      AcceptName(save, step.first);
      EXPECT_TRUE(ui::WaitUntil([&] { return ui::ItemText(w, IDC_READ_PATH) == dir_ + step.first; }));
      EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(w); }));
    }
    EXPECT_EQ(ui::ItemText(w, IDC_READ_DESCRIPTION), "Enter description here");
    EXPECT_EQ(dialog_.Choices().compressed, 1);
    // Cancelled: nothing changes.
    PostMessageA(w, WM_COMMAND, IDC_BROWSE_READ, 0);
    HWND save = ui::WaitForDialog(GetCurrentProcessId(), "Save Image File");
    ASSERT_TRUE(save);
    EXPECT_EQ(SendDlgItemMessageA(save, 0x470, CB_GETCURSEL, 0, 0), 0);
    PostMessageA(save, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(w); }));
    EXPECT_EQ(ui::ItemText(w, IDC_READ_PATH), dir_ + "last.imz");
  });
}

TEST_F(MainWindow, ForwardedAndDroppedImagesAreChosenForWritingWithTheirDescription) {
  const std::string described = ImageWithDescription("described.imz", "My boot disk");
  const std::string plain = dir_ + "plain.img";
  WriteFileBytes(plain, std::string(4096, 'p'));
  Run([&](HWND w) {
    Forward(w, described);
    EXPECT_EQ(ui::ItemText(w, IDC_WRITE_PATH), described);
    EXPECT_TRUE(Enabled(w, IDC_START_WRITE));
    EXPECT_TRUE(Visible(w, IDC_WRITE_DESCRIPTION));
    EXPECT_EQ(ui::ItemText(w, IDC_WRITE_DESCRIPTION), "My boot disk");
    EXPECT_EQ(dialog_.Choices().compressed, 1);

    // A refused name changes nothing (57673).
    std::thread forward([&] { Forward(w, dir_ + "image.exe"); });
    Answer("Only files with extensions IMG and IMZ can be read by Diskwright");
    forward.join();
    EXPECT_EQ(ui::ItemText(w, IDC_WRITE_PATH), described);
    EXPECT_EQ(dialog_.Choices().compressed, 1);

    // Several dropped files: the first counts; no description hides the field.
    Drop(w, {plain, described});
    EXPECT_EQ(ui::ItemText(w, IDC_WRITE_PATH), plain);
    EXPECT_FALSE(Visible(w, IDC_WRITE_DESCRIPTION));
    EXPECT_EQ(dialog_.Choices().compressed, 0);
    EXPECT_EQ(dialog_.Choices().writeImagePath, plain);
  });
}

TEST_F(MainWindow, ReadTargetKeepsATypedDescriptionUntilTheWriteGroupIsUsed) {
  const std::string image = ImageWithDescription("w.imz", "w");
  Run([&](HWND w) {
    SendMessageA(w, WM_APP + 100, 0, 0);  // nothing: private messages are ignored
    dialog_.SelectReadImage(dir_ + "one.imz");  // safe: the driver waits for the window thread below
    EXPECT_EQ(ui::ItemText(w, IDC_READ_DESCRIPTION), "Enter description here");
    EXPECT_TRUE(Visible(w, IDC_READ_DESCRIPTION));
    EXPECT_TRUE(Enabled(w, IDC_START_READ));
    EXPECT_FALSE(Enabled(w, IDC_START_WRITE));
    ui::SetItemText(w, IDC_READ_DESCRIPTION, "typed");
    dialog_.SelectReadImage(dir_ + "two.imz");
    EXPECT_EQ(ui::ItemText(w, IDC_READ_DESCRIPTION), "typed");
    EXPECT_EQ(ui::ItemText(w, IDC_READ_PATH), dir_ + "two.imz");
    Forward(w, image);
    EXPECT_EQ(ui::ItemText(w, IDC_READ_PATH), "");
    EXPECT_FALSE(Visible(w, IDC_READ_DESCRIPTION));
    dialog_.SelectReadImage(dir_ + "three.imz");
    EXPECT_EQ(ui::ItemText(w, IDC_READ_DESCRIPTION), "Enter description here");
  });
}

// A read in progress writes to a temporary file beside its target
// ("<target>.dw<process>-<n>.tmp") and puts it in place only at the end:
// true while such a file, or the target itself, exists.
bool PartialImageExists(const std::string& target) {
  if (FileExists(target)) return true;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((target + ".dw*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

// Start: the progress window runs over the main window; Cancel ends it, 102
// is shown, and the partial image is gone once the worker has stopped.
TEST_F(MainWindow, StartReadsWithTheProgressWindowAndCancelDeletesThePartialFile) {
  const std::string image = dir_ + "cancelled.img";
  DeleteFileA(image.c_str());
  dialog_.holdAfter = 10;
  Run([&](HWND w) {
    dialog_.Choices().readImagePath = image;
    dialog_.SelectReadImage(image);
    ui::Click(w, IDC_START_READ);
    HWND progress = ui::WaitForDialog(GetCurrentProcessId(), "Progress [");
    ASSERT_TRUE(progress) << "no progress window";
    EXPECT_EQ(GetWindow(progress, GW_OWNER), w);
    EXPECT_FALSE(IsWindowEnabled(w));
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::ItemText(progress, IDC_PROGRESS_STATUS) == "Reading floppy (1440 kB)"; }));
    apptest::KeepScreenshot("progress-window", progress);
    ui::Click(progress, IDCANCEL);
    Answer("The operation was cancelled");
    EXPECT_TRUE(PartialImageExists(image));  // the worker still holds it
    SetEvent(dialog_.release);
    EXPECT_TRUE(ui::WaitUntil([&] { return !PartialImageExists(image); })) << "the partial image was not deleted";
    EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(w); }));
    EXPECT_EQ(ui::ItemText(w, IDC_READ_PATH), image);  // the choice stays for another Start
  });
  EXPECT_EQ(dialog_.Transfer().cancel, 1);
}

// A command-line run stops where the process would end and records how.
class CommandLineDlg : public TestDiskwrightDlg {
 public:
  std::atomic<int> exitCode{INT_MIN};
  std::atomic<bool> partialLeft{true};
  std::string partial;

 protected:
  void EndProcess(int code) override {
    partialLeft = PartialImageExists(partial);
    exitCode = code;
    EndDialog(code);
  }
};

// After a Cancel the process ends only once the worker has deleted the
// partial image; the exit code is 130 (cancelled).
TEST_F(MainWindow, ACommandLineCancelEndsTheProcessOnlyAfterThePartialImageIsGone) {
  CommandLineDlg dialog;
  dialog.partial = dir_ + "cmdline-cancel.img";
  DeleteFileA(dialog.partial.c_str());
  dialog.SetArguments({"diskwright.exe", "/r", dialog.partial, "/f"});
  dialog.holdAfter = 10;
  std::thread driver([&] {
    HWND progress = ui::WaitForDialog(GetCurrentProcessId(), "Progress [");
    EXPECT_TRUE(progress) << "no progress window";
    if (progress) ui::Click(progress, IDCANCEL);
    Answer("The operation was cancelled");
    // The worker is held: the run must still be waiting for it.
    EXPECT_TRUE(PartialImageExists(dialog.partial));
    EXPECT_EQ(dialog.exitCode, INT_MIN);
    SetEvent(dialog.release);
  });
  dialog.DoModal();
  driver.join();
  EXPECT_EQ(dialog.exitCode, 130);
  EXPECT_FALSE(dialog.partialLeft) << "the process would have ended with the partial image on disk";
  EXPECT_FALSE(PartialImageExists(dialog.partial));
}

TEST_F(MainWindow, EnterInTheDescriptionStartsTheReadWithTheTypedDescription) {
  const std::string image = dir_ + "typed.img";
  DeleteFileA(image.c_str());
  Run([&](HWND w) {
    dialog_.Choices().readImagePath = image;
    dialog_.SelectReadImage(image);
    ui::SetItemText(w, IDC_READ_DESCRIPTION, "from the keyboard");
    SetForegroundWindow(w);
    SendMessageA(w, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(w, IDC_READ_DESCRIPTION)), TRUE);
    ui::PressKey(w, VK_RETURN);
    EXPECT_TRUE(ui::WaitUntil([&] { return ReadFileBytes(image).size() == 1474560u + 1024u; }))
        << "the read did not run";
    EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(w); }));
  });
  std::string description;
  int sectors = 0;
  apptest::QuietSink quiet;
  EXPECT_EQ(ReadDescriptionTrailer(image, &description, &sectors, quiet), TRAILER_OK);
  EXPECT_EQ(description, "from the keyboard");
  const std::string bytes = ReadFileBytes(image);
  EXPECT_TRUE(std::memcmp(bytes.data(), dialog_.disk->bytes.data(), 1474560) == 0);
}

TEST_F(MainWindow, SavesItsPositionWhenItClosesAndRestoresIt) {
  const char* init = "Software\\Morvane Software\\Diskwright\\Init";
  Run([&](HWND w) { SetWindowPos(w, nullptr, 123, 87, 0, 0, SWP_NOSIZE | SWP_NOZORDER); });
  DWORD left = 0, top = 0;
  EXPECT_TRUE(apptest::GetUserDword(init, "HorizPos", &left));
  EXPECT_TRUE(apptest::GetUserDword(init, "VertPos", &top));
  EXPECT_EQ(left, 123u);
  EXPECT_EQ(top, 87u);
  TestDiskwrightDlg again;
  again.SetArguments({"diskwright.exe"});
  std::thread driver([&] {
    ui::WaitUntil([&] { return again.GetSafeHwnd() && IsWindowVisible(again.GetSafeHwnd()); });
    RECT r;
    GetWindowRect(again.GetSafeHwnd(), &r);
    EXPECT_EQ(r.left, 123);
    EXPECT_EQ(r.top, 87);
    PostMessageA(again.GetSafeHwnd(), WM_CLOSE, 0, 0);
  });
  again.DoModal();
  driver.join();
}

// A stored position with either coordinate 0 is ignored: the window opens
// where the template puts it, as on a first start.
TEST_F(MainWindow, APositionWithAZeroCoordinateOpensAtTheTemplatesPlace) {
  const char* init = "Software\\Morvane Software\\Diskwright\\Init";
  apptest::DeleteUserKey(init);
  RECT first = {};
  Run([&](HWND w) { GetWindowRect(w, &first); });
  const struct {
    DWORD left, top;
  } stored[] = {{0, 80}, {80, 0}, {0, 0}};
  for (const auto& p : stored) {
    SCOPED_TRACE(std::to_string(p.left) + "/" + std::to_string(p.top));
    apptest::SetUserDword(init, "HorizPos", p.left);
    apptest::SetUserDword(init, "VertPos", p.top);
    TestDiskwrightDlg again;
    again.SetArguments({"diskwright.exe"});
    RECT r = {};
    apptest::RunDriven(again, [&](HWND w) { GetWindowRect(w, &r); });
    EXPECT_EQ(r.left, first.left);
    EXPECT_EQ(r.top, first.top);
  }
}

// Closed while minimised, the window stores its normal (restored) position.
TEST_F(MainWindow, ClosingMinimisedStoresTheNormalPosition) {
  const char* init = "Software\\Morvane Software\\Diskwright\\Init";
  Run([&](HWND w) {
    SetWindowPos(w, nullptr, 151, 93, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(ui::WaitUntil([&] { return IsIconic(w) != FALSE; }));
  });
  DWORD left = 0, top = 0;
  EXPECT_TRUE(apptest::GetUserDword(init, "HorizPos", &left));
  EXPECT_TRUE(apptest::GetUserDword(init, "VertPos", &top));
  EXPECT_EQ(left, 151u);
  EXPECT_EQ(top, 93u);
}

// Names the file dialogs return are checked like every other name: a refused
// one changes neither group nor the compressed flag.
TEST_F(MainWindow, RefusedBrowseNamesChangeNothing) {
  const std::string chosen = ImageWithDescription("kept.imz", "kept");
  WriteFileBytes(dir_ + "program.exe", std::string(64, 'e'));
  SetCurrentDirectoryA(dir_.c_str());
  Run([&](HWND w) {
    Forward(w, chosen);
    PostMessageA(w, WM_COMMAND, IDC_BROWSE_READ, 0);
    HWND save = ui::WaitForDialog(GetCurrentProcessId(), "Save Image File");
    ASSERT_TRUE(save);
    AcceptName(save, "notes.txt");
    Answer("Only files with extensions IMG, IMZ and EXE can be created with Diskwright");
    EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(w); }));

    PostMessageA(w, WM_COMMAND, IDC_BROWSE_WRITE, 0);
    HWND open = ui::WaitForDialog(GetCurrentProcessId(), "Open Image File");
    ASSERT_TRUE(open);
    SendDlgItemMessageA(open, 0x470, CB_SETCURSEL, 1, 0);  // "All Files (*.*)"
    SendMessageA(open, WM_COMMAND, MAKEWPARAM(0x470, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(open, 0x470)));
    AcceptName(open, "program.exe");
    Answer("Only files with extensions IMG and IMZ can be read by Diskwright");
    EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(w); }));

    EXPECT_EQ(ui::ItemText(w, IDC_WRITE_PATH), chosen);
    EXPECT_EQ(ui::ItemText(w, IDC_WRITE_DESCRIPTION), "kept");
    EXPECT_TRUE(Enabled(w, IDC_START_WRITE));
    EXPECT_EQ(ui::ItemText(w, IDC_READ_PATH), "");
    EXPECT_FALSE(Enabled(w, IDC_START_READ));
  });
  EXPECT_EQ(dialog_.Choices().compressed, 1);
  EXPECT_EQ(dialog_.Choices().writeImagePath, chosen);
  EXPECT_EQ(dialog_.Choices().readImagePath, "");
}

// Enter in the read path (1000) and in the description of the image to
// write (1027) does nothing, like Enter in 1005.
TEST_F(MainWindow, EnterInTheReadPathAndTheWriteDescriptionDoesNothing) {
  const std::string image = ImageWithDescription("enter.imz", "enter");
  Run([&](HWND w) {
    const struct {
      int field;
      bool readSide;
    } cases[] = {{IDC_READ_PATH, true}, {IDC_WRITE_DESCRIPTION, false}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.field);
      if (c.readSide) {
        dialog_.Choices().readImagePath = dir_ + "enter-read.img";
        dialog_.SelectReadImage(dir_ + "enter-read.img");
      } else {
        Forward(w, image);
      }
      // The read-only fields take the focus once enabled and shown.
      SendMessageA(w, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(w, c.field)), TRUE);
      ui::PressKey(w, VK_RETURN);
      PostMessageA(w, WM_COMMAND, ID_COMMANDLINE_HELP, 0);
      HWND help = ui::WaitForDialog(GetCurrentProcessId(), "Commandline Help");
      ASSERT_TRUE(help) << "Enter ended the window";
      EXPECT_EQ(ui::FindWindowOf(GetCurrentProcessId(), "#32770", "Progress"), nullptr) << "Enter started a job";
      ui::Click(help, IDOK);
      EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(w); }));
    }
    EXPECT_FALSE(FileExists(dir_ + "enter-read.img"));
  });
}

// The group bitmaps are painted at their places: a pixel of bitmap 143 read
// back from the screen, and its white showing the window's background.
TEST_F(MainWindow, TheGroupBitmapsArePaintedWithWhiteTransparent) {
  HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_READ_FLOPPY));
  ASSERT_TRUE(bitmap);
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BITMAP info;
  GetObjectA(bitmap, sizeof info, &info);
  POINT coloured = {-1, -1}, white = {-1, -1};
  COLORREF colour = 0;
  for (int y = 0; y < info.bmHeight; ++y)
    for (int x = 0; x < info.bmWidth; ++x) {
      const COLORREF c = GetPixel(memory, x, y);
      if (c == RGB(255, 255, 255) && white.x < 0) white = {x, y};
      if (c != RGB(255, 255, 255) && c != RGB(0, 0, 0) && coloured.x < 0) {
        coloured = {x, y};
        colour = c;
      }
    }
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
  ASSERT_GE(coloured.x, 0) << "bitmap 143 has no coloured pixel";
  ASSERT_GE(white.x, 0) << "bitmap 143 has no white pixel";
  Run([&](HWND w) {
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    POINT at = {32 + coloured.x, 33 + coloured.y}, bare = {32 + white.x, 33 + white.y};
    ClientToScreen(w, &at);
    ClientToScreen(w, &bare);
    HDC screen = GetDC(nullptr);
    EXPECT_TRUE(ui::WaitUntil([&] { return GetPixel(screen, at.x, at.y) == colour; }))
        << "bitmap 143 is not at client point (32, 33)";
    EXPECT_EQ(GetPixel(screen, bare.x, bare.y), GetSysColor(COLOR_BTNFACE)) << "white is not transparent";
    ReleaseDC(nullptr, screen);
  });
}

// ---- the window thread and its jobs -------------------------------------------------

std::string Trailer(const std::string& image) {
  std::string description;
  int sectors = 0;
  apptest::QuietSink quiet;
  if (ReadDescriptionTrailer(image, &description, &sectors, quiet) != TRAILER_OK) return "(no trailer)";
  return description;
}

// A cancelled worker whose held read then fails posts JOB_FAILED while the
// next Start waits for it: that message must not end the next job's progress
// window, which has to stay up (main window disabled) until its own job ends.
TEST_F(MainWindow, AStoppingWorkersLastStatusDoesNotEndTheNextJob) {
  const std::string second = dir_ + "second.img";
  dialog_.holdAfter = 2;
  dialog_.failHeldRead = true;
  dialog_.laterRelease = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Run([&](HWND w) {
    if (!StartAndCancelRead(w, dir_ + "first.img")) {
      SetEvent(dialog_.release);
      FAIL() << "the first read did not start and cancel";
    }
    ChooseReadTarget(second);
    ui::Click(w, IDC_START_READ);  // waits for the first worker
    SetEvent(dialog_.release);
    Answer("Failed to read sector on floppy disk (error: 23).\nThe disk is probably bad and should be replaced. "
      "Emergency read mode can save the sectors that are still readable.");
    HWND next = ui::WaitForDialog(GetCurrentProcessId(), "Progress");
    if (!next) {
      SetEvent(dialog_.laterRelease);
      FAIL() << "the second job's progress window did not open (or closed at once)";
    }
    EXPECT_FALSE(ui::WaitUntil([&] { return !IsWindow(next); }, 1500))
        << "the first worker's JOB_FAILED ended the second job's progress window";
    EXPECT_FALSE(IsWindowEnabled(w)) << "the main window takes input while the second job runs";
    SetEvent(dialog_.laterRelease);
    EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(w) && !IsWindow(next); }));
    EXPECT_EQ(ReadFileBytes(second).size(), 1474560u + 1024u);
  });
  CloseHandle(dialog_.laterRelease);
}

// A file forwarded by a second start while a read runs must not reach the
// job: the image gets the typed description; the forwarded file is chosen
// for writing once the job has ended.
TEST_F(MainWindow, AFileForwardedDuringAReadWaitsUntilTheJobHasEnded) {
  const std::string image = dir_ + "during.img";
  const std::string forwarded = ImageWithDescription("forwarded.imz", "forwarded");
  dialog_.holdAfter = 10;
  Run([&](HWND w) {
    ChooseReadTarget(image);
    ui::SetItemText(w, IDC_READ_DESCRIPTION, "typed before Start");
    ui::Click(w, IDC_START_READ);
    ASSERT_TRUE(ui::WaitForDialog(GetCurrentProcessId(), "Progress ["));
    Forward(w, forwarded);
    EXPECT_EQ(ui::ItemText(w, IDC_READ_PATH), image) << "the window changed its choice during the job";
    SetEvent(dialog_.release);
    EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(w) && ui::ItemText(w, IDC_WRITE_PATH) == forwarded; }))
        << "the forwarded file was not chosen after the job";
    EXPECT_EQ(ui::ItemText(w, IDC_WRITE_DESCRIPTION), "forwarded");
  });
  EXPECT_EQ(ReadFileBytes(image).size(), 1474560u + 1024u) << "an .img read became something else";
  EXPECT_EQ(Trailer(image), "typed before Start");
}

// A file forwarded or dropped while question 57670 is open must not replace
// the image the user is confirming: Yes writes the image shown when Start was
// pressed; the newest of the others is chosen afterwards.
TEST_F(MainWindow, AFileForwardedDuringTheWriteQuestionDoesNotChangeWhatIsWritten) {
  const std::string confirmed = dir_ + "confirmed.img", other = dir_ + "other.img", dropped = dir_ + "dropped.img";
  const std::string confirmedBytes = apptest::PatternDisk(11), otherBytes = apptest::PatternDisk(12);
  WriteFileBytes(confirmed, confirmedBytes + BuildDescriptionTrailer("confirmed", 18));
  WriteFileBytes(other, otherBytes + BuildDescriptionTrailer("other", 18));
  WriteFileBytes(dropped, otherBytes + BuildDescriptionTrailer("dropped", 18));
  Run([&](HWND w) {
    Forward(w, confirmed);
    ui::Click(w, IDC_START_WRITE);
    const std::string question =
        "This will overwrite the content of the floppy disk that is currently in the drive.\n"
        "Are you sure you want to do this?";
    ASSERT_TRUE(ui::WaitUntil([&] {
      HWND box = ui::FindWindowOf(GetCurrentProcessId(), "#32770", "Diskwright");
      return box && ui::ItemText(box, 0xFFFF) == question;
    }));
    Forward(w, other);
    Drop(w, {dropped});
    Answer(question, IDYES);
    EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(w) && ui::ItemText(w, IDC_WRITE_PATH) == dropped; }))
        << "the dropped file was not chosen after the job";
    EXPECT_EQ(ui::ItemText(w, IDC_WRITE_DESCRIPTION), "dropped");
  });
  ASSERT_EQ(dialog_.disk->bytes.size(), confirmedBytes.size());
  EXPECT_TRUE(std::memcmp(dialog_.disk->bytes.data(), confirmedBytes.data(), confirmedBytes.size()) == 0)
      << (std::memcmp(dialog_.disk->bytes.data(), otherBytes.data(), otherBytes.size()) == 0
              ? "a forwarded or dropped image was written"
              : "the floppy holds neither image");
}

// A worker cancelled at its very end is still making its last read when the
// next Start comes: the window must not reset that worker's progress, or it
// misses its end test and reports a spurious read error (119).
TEST_F(MainWindow, ANewStartDoesNotResetTheProgressOfAStoppingWorker) {
  const std::string second = dir_ + "after.img";
  dialog_.holdAfter = 144;  // the read past the last chunk
  dialog_.laterRelease = dialog_.release;
  Run([&](HWND w) {
    if (!StartAndCancelRead(w, dir_ + "end.imz", "Progress [100%]")) {
      SetEvent(dialog_.release);
      FAIL() << "the first read did not reach its end and cancel";
    }
    ChooseReadTarget(second);
    ui::Click(w, IDC_START_READ);
    // The window thread now waits for the first worker: the window takes no
    // input meanwhile, yet keeps answering.
    EXPECT_TRUE(ui::WaitUntil([&] { return !IsWindowEnabled(w); }));
    EXPECT_EQ(ui::FindWindowOf(GetCurrentProcessId(), "#32770", "Progress"), nullptr);
    EXPECT_TRUE(SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, ui::kDefaultTimeoutMs, nullptr));
    SetEvent(dialog_.release);
    std::string seen;
    const bool spurious = ui::AnswerMessageBox(
        GetCurrentProcessId(), "Diskwright",
        "Failed to read sector on floppy disk (error: 23).\nThe disk is probably bad and should be replaced. "
      "Emergency read mode can save the sectors that are still readable.", IDOK,
        2000, &seen);
    EXPECT_FALSE(spurious) << "the stopping worker reported a read error at the end of the disk";
    if (!seen.empty()) ADD_FAILURE() << "unexpected message: " << seen;
    EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(w) && ReadFileBytes(second).size() == 1474560u + 1024u; }))
        << "the second read did not complete";
  });
}

// The box of a job's failure belongs to its progress window: that window takes
// no input, not even a Cancel that reaches it, until the box is answered; the
// main window keeps answering; and the failure is never followed by the
// cancel notice.
TEST_F(MainWindow, AJobsFailureBoxIsOwnedByItsProgressWindowAndNeverEndsAsACancel) {
  const std::string failure =
      "Failed to read sector on floppy disk (error: 23).\nThe disk is probably bad and should be replaced. "
      "Emergency read mode can save the sectors that are still readable.";
  dialog_.holdAfter = 10;
  dialog_.failHeldRead = true;
  SetEvent(dialog_.release);
  Run([&](HWND w) {
    ChooseReadTarget(dir_ + "failing.img");
    ui::Click(w, IDC_START_READ);
    HWND box = ui::WaitForWindow(GetCurrentProcessId(), "#32770", "Diskwright", ui::kDefaultTimeoutMs, false,
                                 [&](HWND b) { return ui::ItemText(b, 0xFFFF) == failure; });
    ASSERT_TRUE(box) << "no failure box";
    HWND progress = GetWindow(box, GW_OWNER);
    ASSERT_TRUE(progress) << "the box has no owner";
    EXPECT_EQ(ui::Text(progress).compare(0, 8, "Progress"), 0) << "owned by \"" << ui::Text(progress) << "\"";
    EXPECT_FALSE(IsWindowEnabled(progress));
    EXPECT_TRUE(SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, ui::kDefaultTimeoutMs, nullptr));
    // A Cancel that still reaches the progress window changes nothing.
    PostMessageA(progress, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(SendMessageTimeoutA(progress, WM_NULL, 0, 0, SMTO_NORMAL, ui::kDefaultTimeoutMs, nullptr));
    EXPECT_TRUE(IsWindow(progress)) << "Cancel ended the progress window while the failure was shown";
    Answer(failure);
    EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(w); }));
    EXPECT_TRUE(SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, ui::kDefaultTimeoutMs, nullptr));
    HWND notice = ui::WaitForWindow(GetCurrentProcessId(), "#32770", "Diskwright", 0, false,
                                    [&](HWND box) { return box != w; });
    if (notice) {
      ADD_FAILURE() << "a box followed the failure: " << ui::ItemText(notice, 0xFFFF);
      PostMessageA(notice, WM_COMMAND, IDOK, 0);
    }
  });
  EXPECT_EQ(dialog_.Transfer().cancel, 0);
  EXPECT_FALSE(FileExists(dir_ + "failing.img"));
}

}  // namespace
}  // namespace dw
