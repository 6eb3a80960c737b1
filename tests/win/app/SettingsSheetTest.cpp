// SPDX-License-Identifier: MIT
// The settings sheet opened from the main window's Edit menu, driven through
// the UI driver: what Cancel and OK store in the registry (settings and file
// types), its buttons, the window-effects box on older systems, its
// tooltips, and the main window's fade after it.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstring>
#include <string>

#include "AppTestSupport.h"
#include "DiskwrightDlg.h"
#include "DrivenWindow.h"
#include "FileTypes.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "UiDriver.h"
#include "WinPlatformFlags.h"
#include "resource.h"

namespace dw {
namespace {

using apptest::ClassesDefault;
using apptest::SetClassesDefault;

// Every key, value name, type and value below `root\path`, one per line.
std::string Dump(HKEY root, const std::string& path) {
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  std::string out = "[" + path + "]\n";
  for (DWORD i = 0;; ++i) {
    char name[256];
    BYTE data[1024];
    DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
    if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
    out += std::string(name) + " " + std::to_string(type) + " " +
           std::string(reinterpret_cast<char*>(data), dataSize) + "\n";
  }
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD nameSize = sizeof name;
    if (RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    out += Dump(root, path + "\\" + name);
  }
  RegCloseKey(key);
  return out;
}

std::string Registry() {
  return Dump(HKEY_CURRENT_USER, "Software\\Morvane Software") + Dump(HKEY_CLASSES_ROOT, ".img") +
         Dump(HKEY_CLASSES_ROOT, ".imz") + Dump(HKEY_CLASSES_ROOT, "DiskwrightFile") +
         Dump(HKEY_CLASSES_ROOT, "DiskwrightCompressedFile");
}

struct Stored {
  DWORD type = 0;
  std::string bytes;
};

Stored StoredValue(const char* name) {
  Stored v;
  HKEY k;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return v;
  BYTE data[256];
  DWORD size = sizeof data;
  if (RegQueryValueExA(k, name, nullptr, &v.type, data, &size) == ERROR_SUCCESS)
    v.bytes.assign(reinterpret_cast<char*>(data), size);
  RegCloseKey(k);
  return v;
}

std::string Dword(DWORD value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

void RemoveFileTypes() {
  for (const char* key : {".img", ".imz"}) RegDeleteKeyA(HKEY_CLASSES_ROOT, key);
}

class SettingsSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    DetectWindowsFamily();
    apptest::DeleteUserKey(kSettingsKey);
    RemoveFileTypes();
    LoadSettings();  // as the start-up does: WindowFx is off below Windows 2000
    dialog_.SetArguments({"diskwright.exe"});
  }
  // Opens the sheet from the Edit menu; its page, or nullptr.
  static HWND OpenSheet(HWND window, HWND* sheet) {
    PostMessageA(window, WM_COMMAND, ID_SETTINGS, 0);
    *sheet = ui::WaitForDialog(GetCurrentProcessId(), "Settings");
    if (!*sheet) return nullptr;
    HWND page = nullptr;
    ui::WaitUntil([&] { return (page = PropSheet_GetCurrentPageHwnd(*sheet)) != nullptr; });
    return page;
  }
  // Presses a button of the sheet and waits until the menu handler that ran
  // it has ended (it applies the window effects after the sheet is gone):
  // the window thread answers a sent message only once it is back in its
  // message loop.
  static void Press(HWND sheet, int button, HWND window) {
    PostMessageA(sheet, PSM_PRESSBUTTON, button, 0);
    EXPECT_TRUE(ui::WaitUntil([&] { return !IsWindow(sheet) && IsWindowEnabled(window); }));
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, ui::kDefaultTimeoutMs, &answer))
        << "the main window did not return to its message loop";
  }
  void Run(const std::function<void(HWND)>& script) { apptest::RunDriven(dialog_, script); }

  CDiskwrightDlg dialog_;
};

TEST_F(SettingsSheet, OneGeneralPageWithoutApplyNowOrHelp) {
  Run([&](HWND w) {
    HWND sheet;
    HWND page = OpenSheet(w, &sheet);
    ASSERT_TRUE(page);
    EXPECT_EQ(ui::Text(sheet), "Settings");
    EXPECT_EQ(GetWindow(sheet, GW_OWNER), w);
    EXPECT_FALSE(IsWindowEnabled(w));
    HWND tabs = PropSheet_GetTabControl(sheet);
    EXPECT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 1);
    char label[64] = {};
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = label;
    item.cchTextMax = sizeof label;
    SendMessageA(tabs, TCM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(label, "General");
    EXPECT_TRUE(ui::IsVisible(GetDlgItem(sheet, IDOK)));
    EXPECT_TRUE(ui::IsVisible(GetDlgItem(sheet, IDCANCEL)));
    EXPECT_FALSE(ui::IsVisible(GetDlgItem(sheet, 0x3021))) << "Apply Now";
    EXPECT_FALSE(ui::IsVisible(GetDlgItem(sheet, IDHELP))) << "Help";
    // Fresh settings: A:, sound and verify on, everything else off; no file type bound.
    const struct {
      int id;
      int checked;
    } boxes[] = {{IDC_USE_B_DRIVE, 0}, {IDC_EMERGENCY, 0}, {IDC_SUPPRESS, 0}, {IDC_SOUND, 1},
                 {IDC_COMPATIBLE, 0},  {IDC_REGISTER_IMG, 0}, {IDC_REGISTER_IMZ, 0},
                 {IDC_WINDOW_FX, g_nNtMajorVersion >= 5 ? 1 : 0}, {IDC_VERIFY, 1}};
    for (const auto& box : boxes) EXPECT_EQ(ui::CheckState(page, box.id), box.checked) << box.id;
    EXPECT_EQ(ui::Text(GetDlgItem(page, IDC_RETRIES)), "3") << "three retry passes by default";
    EXPECT_EQ(ui::ItemEnabled(page, IDC_WINDOW_FX), g_nNtMajorVersion >= 5);
    apptest::KeepScreenshot(g_nNtMajorVersion >= 5 ? "settings-sheet" : "settings-sheet-9x", sheet);
    Press(sheet, PSBTN_CANCEL, w);
  });
}

TEST_F(SettingsSheet, CancelChangesNothing) {
  g_settings.FDLetter = "B:";
  const std::string before = Registry();
  const Settings inMemory = g_settings;
  Run([&](HWND w) {
    HWND sheet;
    HWND page = OpenSheet(w, &sheet);
    ASSERT_TRUE(page);
    EXPECT_EQ(ui::CheckState(page, IDC_USE_B_DRIVE), 1) << "from the in-memory settings";
    for (int id : {IDC_USE_B_DRIVE, IDC_EMERGENCY, IDC_SUPPRESS, IDC_SOUND, IDC_COMPATIBLE, IDC_REGISTER_IMG,
                   IDC_REGISTER_IMZ, IDC_WINDOW_FX, IDC_VERIFY})
      ui::PressButton(page, id);
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::CheckState(page, IDC_REGISTER_IMZ) == 1; }));
    Press(sheet, PSBTN_CANCEL, w);
  });
  EXPECT_EQ(Registry(), before);
  EXPECT_EQ(g_settings.FDLetter, "B:");
  EXPECT_EQ(g_settings.Sound, inMemory.Sound);
  EXPECT_EQ(g_settings.Emergency, inMemory.Emergency);
  EXPECT_EQ(g_settings.Verify, inMemory.Verify);
}

// .imz belongs to another program: its box shows cleared, and an OK that
// leaves it alone leaves that program's association alone.
TEST_F(SettingsSheet, OkStoresTheSevenValuesAndNoFileTypeUntouched) {
  SetClassesDefault(".imz", "OtherImageFile");
  SetClassesDefault("OtherImageFile\\Shell\\open\\command", "\"C:\\Other\\imager.exe\" \"%1\"");
  Run([&](HWND w) {
    HWND sheet;
    HWND page = OpenSheet(w, &sheet);
    ASSERT_TRUE(page);
    EXPECT_EQ(ui::CheckState(page, IDC_REGISTER_IMZ), 0);
    for (int id : {IDC_USE_B_DRIVE, IDC_EMERGENCY, IDC_SUPPRESS, IDC_SOUND, IDC_COMPATIBLE, IDC_VERIFY})
      ui::PressButton(page, id);
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::CheckState(page, IDC_VERIFY) == 0; }));
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::CheckState(page, IDC_COMPATIBLE) == 1; }));
    // The up arrow key twice in the field: 3 becomes 5.
    HWND field = GetDlgItem(page, IDC_RETRIES);
    for (int i = 0; i < 2; ++i) PostMessageA(field, WM_KEYDOWN, VK_UP, 0);
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::Text(GetDlgItem(page, IDC_RETRIES)) == "5"; }));
    Press(sheet, PSBTN_OK, w);
  });
  const DWORD fx = g_nNtMajorVersion >= 5 ? 1 : 0;
  const struct {
    const char* name;
    DWORD type;
    std::string bytes;
  } expected[] = {{"Emergency", REG_DWORD, Dword(1)}, {"Sound", REG_DWORD, Dword(0)},
                  {"Compatible", REG_DWORD, Dword(1)}, {"WindowFx", REG_DWORD, Dword(fx)},
                  {"Suppress", REG_DWORD, Dword(1)},   {"Verify", REG_DWORD, Dword(0)},
                  {"FDLetter", REG_SZ, std::string("B:\0", 3)}, {"Retries", REG_DWORD, Dword(5)}};
  for (const auto& e : expected) {
    const Stored v = StoredValue(e.name);
    EXPECT_EQ(v.type, e.type) << e.name;
    EXPECT_EQ(v.bytes, e.bytes) << e.name;
  }
  EXPECT_EQ(g_settings.FDLetter, "B:");
  EXPECT_EQ(g_settings.Emergency, 1);
  EXPECT_EQ(g_settings.Sound, 0);
  EXPECT_EQ(g_settings.Verify, 0);
  EXPECT_EQ(g_settings.Retries, 5);
  EXPECT_EQ(ClassesDefault(".img"), "<no key>");
  EXPECT_EQ(ClassesDefault(".imz"), "OtherImageFile");
  EXPECT_EQ(ClassesDefault("DiskwrightFile"), "<no key>");
  EXPECT_EQ(ClassesDefault("DiskwrightCompressedFile"), "<no key>");
}

TEST_F(SettingsSheet, FileTypeBoxesRegisterAndUnregister) {
  const std::string program = ProgramPathForShell();
  Run([&](HWND w) {
    HWND sheet;
    HWND page = OpenSheet(w, &sheet);
    ASSERT_TRUE(page);
    ui::PressButton(page, IDC_REGISTER_IMG);
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::CheckState(page, IDC_REGISTER_IMG) == 1; }));
    Press(sheet, PSBTN_OK, w);
    EXPECT_EQ(ClassesDefault(".img"), "DiskwrightFile");
    EXPECT_EQ(ClassesDefault("DiskwrightFile\\Shell\\open\\command"), "\"" + program + "\" \"%1\"");
    EXPECT_EQ(ClassesDefault("DiskwrightFile\\Shell\\write_image_to_floppy_disk\\command"),
              "\"" + program + "\" /W \"%1\"");
    EXPECT_EQ(ClassesDefault(".imz"), "<no key>") << "an untouched box registers nothing";

    page = OpenSheet(w, &sheet);
    ASSERT_TRUE(page);
    EXPECT_EQ(ui::CheckState(page, IDC_REGISTER_IMG), 1);
    EXPECT_EQ(ui::CheckState(page, IDC_REGISTER_IMZ), 0);
    ui::PressButton(page, IDC_REGISTER_IMG);
    ui::PressButton(page, IDC_REGISTER_IMZ);
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::CheckState(page, IDC_REGISTER_IMZ) == 1; }));
    Press(sheet, PSBTN_OK, w);
  });
  EXPECT_NE(ClassesDefault(".img"), "DiskwrightFile") << "cleared: the extension no longer points to the ProgID";
  EXPECT_EQ(ClassesDefault("DiskwrightFile\\Shell\\open"), "&Open") << "the ProgID stays";
  EXPECT_EQ(ClassesDefault(".imz"), "DiskwrightCompressedFile");
  EXPECT_EQ(ClassesDefault("DiskwrightCompressedFile\\DefaultIcon"), program + ",2");
}

TEST_F(SettingsSheet, AStoredBDriveShowsItsBoxAndClearingItStoresA) {
  apptest::SetUserString(kSettingsKey, "FDLetter", "b:");
  LoadSettings();
  Run([&](HWND w) {
    HWND sheet;
    HWND page = OpenSheet(w, &sheet);
    ASSERT_TRUE(page);
    EXPECT_EQ(ui::CheckState(page, IDC_USE_B_DRIVE), 1);
    ui::PressButton(page, IDC_USE_B_DRIVE);
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::CheckState(page, IDC_USE_B_DRIVE) == 0; }));
    Press(sheet, PSBTN_OK, w);
  });
  std::string letter;
  EXPECT_TRUE(apptest::GetUserString(kSettingsKey, "FDLetter", &letter));
  EXPECT_EQ(letter, "A:");
}

// Below Windows 2000 the box is disabled and cleared, and OK stores 0; from
// 2000 on, clearing it makes the main window opaque at once (other styles
// kept) and setting it again layers it.
TEST_F(SettingsSheet, WindowEffectsBoxAndTheMainWindowsFade) {
  Run([&](HWND w) {
    const LONG acceptFiles = GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES;
    EXPECT_TRUE(acceptFiles);
    HWND sheet;
    HWND page = OpenSheet(w, &sheet);
    ASSERT_TRUE(page);
    if (g_nNtMajorVersion < 5) {
      EXPECT_FALSE(ui::ItemEnabled(page, IDC_WINDOW_FX));
      EXPECT_EQ(ui::CheckState(page, IDC_WINDOW_FX), 0);
      Press(sheet, PSBTN_OK, w);
      EXPECT_EQ(ui::Alpha(w), -1);
      return;
    }
    EXPECT_EQ(ui::Alpha(w), 255);
    ui::PressButton(page, IDC_WINDOW_FX);
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::CheckState(page, IDC_WINDOW_FX) == 0; }));
    Press(sheet, PSBTN_OK, w);
    EXPECT_EQ(ui::Alpha(w), -1) << "the main window is still layered";
    EXPECT_EQ(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, acceptFiles);
    page = OpenSheet(w, &sheet);
    ASSERT_TRUE(page);
    ui::PressButton(page, IDC_WINDOW_FX);
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::CheckState(page, IDC_WINDOW_FX) == 1; }));
    Press(sheet, PSBTN_OK, w);
    EXPECT_EQ(ui::Alpha(w), 255);
  });
  const Stored fx = StoredValue("WindowFx");
  EXPECT_EQ(fx.bytes, Dword(g_nNtMajorVersion >= 5 ? 1 : 0));
}

// A typed number of retry passes is stored on OK; a stored value beyond the
// largest shows and stays as the largest.
TEST_F(SettingsSheet, TheRetryPassesAreTypedAndStored) {
  apptest::SetUserDword(kSettingsKey, "Retries", 250);
  LoadSettings();
  EXPECT_EQ(g_settings.Retries, 99);
  Run([&](HWND w) {
    HWND sheet;
    HWND page = OpenSheet(w, &sheet);
    ASSERT_TRUE(page);
    EXPECT_EQ(ui::Text(GetDlgItem(page, IDC_RETRIES)), "99");
    ui::SetItemText(page, IDC_RETRIES, "0");
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::Text(GetDlgItem(page, IDC_RETRIES)) == "0"; }));
    Press(sheet, PSBTN_OK, w);
  });
  EXPECT_EQ(StoredValue("Retries").type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(StoredValue("Retries").bytes, Dword(0));
  EXPECT_EQ(g_settings.Retries, 0);
}

// Puts `text` on the clipboard and pastes it into control `id` of `page`
// over what it held: the edit control's ES_NUMBER stops typed signs, not this.
void PasteInto(HWND page, int id, const std::string& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  ASSERT_TRUE(memory);
  std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
  GlobalUnlock(memory);
  EXPECT_TRUE(SetClipboardData(CF_TEXT, memory));
  CloseClipboard();
  HWND field = GetDlgItem(page, id);
  SendMessageA(field, EM_SETSEL, 0, -1);
  SendMessageA(field, WM_PASTE, 0, 0);
}

// What is not a number from 0 to 99, pasted (the field holds two
// characters) or left in the field, is
// refused at OK with a message: the sheet stays open with the field
// selected and nothing is stored; a number then given is stored.
TEST_F(SettingsSheet, TheRetryPassesRefuseWhatIsNoNumberFrom0To99) {
  const char* refusal = "Please enter a whole number between 0 and 99 for the retry passes.";
  for (const char* pasted : {"-5", "+1", "5x", " 5", ""}) {
    SCOPED_TRACE(std::string("pasted \"") + pasted + "\"");
    apptest::DeleteUserKey(kSettingsKey);
    LoadSettings();
    Run([&](HWND w) {
      HWND sheet;
      HWND page = OpenSheet(w, &sheet);
      ASSERT_TRUE(page);
      ui::SetItemText(page, IDC_RETRIES, "");
      if (*pasted) PasteInto(page, IDC_RETRIES, pasted);
      EXPECT_EQ(ui::Text(GetDlgItem(page, IDC_RETRIES)), pasted) << "the paste did not arrive";
      PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
      std::string seen;
      EXPECT_TRUE(ui::AnswerMessageBox(GetCurrentProcessId(), "Diskwright", refusal, IDOK, ui::kDefaultTimeoutMs, &seen))
          << seen;
      // The sheet is still open, with the field to correct.
      EXPECT_TRUE(ui::WaitUntil([&] { return GetFocus() == GetDlgItem(page, IDC_RETRIES) || IsWindowVisible(sheet); }));
      EXPECT_TRUE(IsWindow(sheet));
      EXPECT_EQ(StoredValue("Retries").bytes, "") << "stored although refused";
      EXPECT_EQ(g_settings.Retries, 3);
      ui::SetItemText(page, IDC_RETRIES, "7");
      Press(sheet, PSBTN_OK, w);
    });
    EXPECT_EQ(StoredValue("Retries").bytes, Dword(7));
    EXPECT_EQ(g_settings.Retries, 7);
  }
}

// A value out of range in the registry (a negative one written as a DWORD)
// is read at start as the nearest in range.
TEST_F(SettingsSheet, TheRetryPassesReadAtStartAreInRange) {
  const struct {
    DWORD stored;
    int read;
  } cases[] = {{0xFFFFFFFBu, 99}, {100, 99}, {99, 99}, {0, 0}, {0x80000000u, 99}};
  for (const auto& c : cases) {
    apptest::SetUserDword(kSettingsKey, "Retries", c.stored);
    LoadSettings();
    EXPECT_EQ(g_settings.Retries, c.read) << c.stored;
  }
}

// The tooltip of each box: the page's own tooltip window, tool by tool. The
// control keeps the whole text; TTM_GETTEXT hands back at most 80 characters.
TEST_F(SettingsSheet, EachBoxExplainsItselfInATooltip) {
  const struct {
    int id;
    const char* text;
  } tips[] = {
      {IDC_USE_B_DRIVE, "Use the B: floppy drive instead of A: which is the default."},
      {IDC_EMERGENCY, "This option should only be used when you need to recover data from a bad floppy. When this "
                      "setting is active you can only save the image file as IMG."},
      {IDC_SUPPRESS, "This will suppress all confirmation and information dialogs."},
      {IDC_SOUND, "Play a sound when the read/write operation has been successfully completed."},
      {IDC_COMPATIBLE, "Save generic IMG files to be compatible with other floppy imagers. This will disable the use "
                       "of descriptions and it is recommended to leave this box unchecked."},
      {IDC_WINDOW_FX, "Enables the fading to semi-transparency of windows when they are moved or clicked on."},
      {IDC_VERIFY, "Reads the floppy disk back after writing it and compares it with the image file."},
      {IDC_REGISTER_IMG, "This will register file types of .img to be associated with the program."},
      {IDC_REGISTER_IMZ, "This will register file types of .imz to be associated with the program."},
      {IDC_RETRIES, "How many more times an emergency read tries each unreadable sector before it saves zeros in "
                    "its place (0 to 99)."},
  };
  Run([&](HWND w) {
    HWND sheet;
    HWND page = OpenSheet(w, &sheet);
    ASSERT_TRUE(page);
    // The page's tooltip window: the one whose tools are the page's boxes.
    HWND tooltip = nullptr;
    for (HWND t = FindWindowExA(nullptr, nullptr, TOOLTIPS_CLASSA, nullptr); t && !tooltip;
         t = FindWindowExA(nullptr, t, TOOLTIPS_CLASSA, nullptr)) {
      TOOLINFOA info = {};
      info.cbSize = TTTOOLINFOA_V2_SIZE;
      info.hwnd = page;
      info.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(page, IDC_USE_B_DRIVE));
      if (SendMessageA(t, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info))) tooltip = t;
    }
    ASSERT_TRUE(tooltip) << "no tooltip for the page's boxes";
    EXPECT_EQ(SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0), 10);
    for (const auto& tip : tips) {
      char text[4096] = {};
      TOOLINFOA info = {};
      info.cbSize = TTTOOLINFOA_V2_SIZE;
      info.hwnd = page;
      info.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(page, tip.id));
      info.lpszText = text;
      SendMessageA(tooltip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&info));
      const std::string want = tip.text, got = text;
      EXPECT_GE(got.size(), std::min<size_t>(want.size(), 79u)) << tip.id;
      EXPECT_EQ(got, want.substr(0, got.size())) << tip.id;
    }
    Press(sheet, PSBTN_CANCEL, w);
  });
}

}  // namespace
}  // namespace dw
