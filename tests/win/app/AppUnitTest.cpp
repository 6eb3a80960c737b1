// SPDX-License-Identifier: MIT
// Parts of diskwright's shell that run without its main window: the file
// dialog records, the shell file types in the registry of this run's fresh
// prefix, and the Commandline Help template.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ExitCodes.h"
#include "FileTypes.h"
#include "ImageFileDialogs.h"
#include "WinPlatformFlags.h"
#include "resource.h"

namespace dw {
namespace {

// Checks the shell's parts by inspecting their results directly: dialog records field by field,
// registry keys read back through DefaultValue, and dialog templates created as real windows whose
// child controls are examined. NoDialogProc handles no message, so such a dialog shows just what
// its template holds. Two kinds of state outlive a test, the platform globals and the keys under
// HKEY_CLASSES_ROOT, and the fixtures PlatformFlags and FileTypes reset them. The file dialogs
// themselves are not opened, which is why a made-up owner handle is enough.
INT_PTR CALLBACK NoDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// ---- file dialog records ------------------------------------------------------

class PlatformFlags : public ::testing::Test {
 protected:
  // Set overwrites process-wide globals, so the detection runs again after each test; otherwise
  // later tests would build their records for a pretended system.
  void TearDown() override { DetectWindowsFamily(); }
  static void Set(uint32_t ntMajor, int32_t windowsMe) {
    g_nNtMajorVersion = ntMajor;
    g_bWindowsMe = windowsMe;
  }
};

// The long record and the places panel go together: both need either NT major version 5 or higher,
// or the Windows Me flag. NT 4 with the flag at 0 gets 76 bytes and the plain panel, while major
// version 0 with the flag at 1 gets 88 bytes and the places panel.
TEST_F(PlatformFlags, RecordSizeAndPanelTemplateFollowTheSystem) {
  struct Case {
    uint32_t ntMajor;
    int32_t windowsMe;
    DWORD size;
    UINT panel;
  } cases[] = {
      {0, 0, 76, IDD_IMAGE_PANEL},          // Windows 95/98
      {0, 1, 88, IDD_IMAGE_PANEL_PLACES},   // Windows Me
      {4, 0, 76, IDD_IMAGE_PANEL},          // NT 4
      {5, 0, 88, IDD_IMAGE_PANEL_PLACES},   // 2000
      {6, 0, 88, IDD_IMAGE_PANEL_PLACES},   // Vista and later
  };
  char buffer[kFileBufferSize];
  for (const Case& c : cases) {
    // Gives each row its own number in a failure message: Windows Me shows as 1, NT 4 as 40 and
    // Vista as 60.
    SCOPED_TRACE(c.ntMajor * 10 + c.windowsMe);
    Set(c.ntMajor, c.windowsMe);
    // Both records start uninitialised, so the checks hold only if the builders fill these fields
    // themselves.
    OPENFILENAMEA open, save;
    BuildOpenImageRecord(&open, nullptr, buffer);
    EXPECT_EQ(open.lStructSize, c.size);
    EXPECT_EQ(open.lpTemplateName, MAKEINTRESOURCEA(c.panel));
    BuildSaveImageRecord(&save, nullptr, 2, buffer);
    EXPECT_EQ(save.lStructSize, c.size);
  }
  // The table's two sizes are tied to the SDK here. The long form ends with three more members of
  // 4 bytes each in a 32-bit build, and 76 + 12 = 88.
  EXPECT_EQ(sizeof(OPENFILENAMEA), 88u);
  EXPECT_EQ(static_cast<DWORD>(OPENFILENAME_SIZE_VERSION_400A), 76u);
}

// Splits a filter list into its strings. The bytes a, 0, b, 0, 0 have size 5: the walk reads "a"
// at 0 and "b" at 2, then stops at the zero at 4. An empty string inside the list would end the
// walk early, so the callers' comparison would show the missing parts.
std::vector<std::string> FilterParts(const char* filter, size_t size) {
  std::vector<std::string> parts;
  // The list ends with an empty string: two zero bytes in a row.
  EXPECT_GE(size, 2u);
  EXPECT_EQ(filter[size - 1], '\0');
  EXPECT_EQ(filter[size - 2], '\0');
  for (const char* p = filter; *p; p += std::strlen(p) + 1) parts.emplace_back(p);
  return parts;
}

TEST(ImageDialogs, OpenRecord) {
  char buffer[kFileBufferSize];
  // Filled with a non-zero byte so that the check of buffer[0] below proves the builder cleared
  // the name; a file dialog takes whatever stands there as its initial file name.
  std::memset(buffer, 'x', sizeof buffer);
  OPENFILENAMEA r;
  HWND owner = reinterpret_cast<HWND>(0x1234);
  BuildOpenImageRecord(&r, owner, buffer);
  EXPECT_EQ(r.hwndOwner, owner);
  EXPECT_EQ(r.hInstance, GetModuleHandleA(nullptr));
  EXPECT_EQ(FilterParts(r.lpstrFilter, kOpenImageFilterSize),
            (std::vector<std::string>{"Image Files (*.imz,*.img)", "*.imz; *.img", "All Files (*.*)", "*.*"}));
  EXPECT_EQ(r.nFilterIndex, 1u);
  EXPECT_EQ(r.lpstrFile, buffer);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(r.nMaxFile, 260u);
  EXPECT_EQ(r.lpstrInitialDir, nullptr);
  EXPECT_EQ(r.lpstrFileTitle, nullptr);
  EXPECT_STREQ(r.lpstrTitle, "Open Image File");
  // Compared as a whole, so an added flag fails as well as a missing one. The hook and template
  // flags are what make the dialog use lpfnHook and lpTemplateName, and the template is looked up
  // in hInstance.
  EXPECT_EQ(r.Flags, static_cast<DWORD>(OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_FILEMUSTEXIST |
                                        OFN_EXPLORER | OFN_ENABLESIZING));
  EXPECT_STREQ(r.lpstrDefExt, "imz");
  EXPECT_EQ(r.lpfnHook, &ImageDialogHook);
}

TEST(ImageDialogs, SaveRecordHasNoHookNoTemplateAndNoOverwritePrompt) {
  char buffer[kFileBufferSize];
  OPENFILENAMEA r;
  // Filter indexes count from 1, so 3 selects the third pair, the self-extracting image. The
  // default extension stays "imz" whatever index is passed.
  BuildSaveImageRecord(&r, nullptr, 3, buffer);
  EXPECT_EQ(FilterParts(r.lpstrFilter, kSaveImageFilterSize),
            (std::vector<std::string>{"Compressed Image File (*.imz)", "*.imz", "Uncompressed Image File (*.img)",
                                      "*.img", "Self-Extracting Image File (*.exe)", "*.exe"}));
  EXPECT_EQ(r.nFilterIndex, 3u);
  EXPECT_STREQ(r.lpstrTitle, "Save Image File");
  EXPECT_EQ(r.Flags, static_cast<DWORD>(OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING));
  EXPECT_STREQ(r.lpstrDefExt, "imz");
  EXPECT_EQ(r.lpfnHook, nullptr);
  EXPECT_EQ(r.lpTemplateName, nullptr);
  EXPECT_EQ(r.nMaxFile, 260u);
}

// The panels exist as child templates with their two statics hidden.
TEST(ImageDialogs, PanelTemplatesStartWithTheirStaticsHidden) {
  for (UINT id : {IDD_IMAGE_PANEL, IDD_IMAGE_PANEL_PLACES}) {
    SCOPED_TRACE(id);
    // A child template needs a parent window. This one is created without WS_VISIBLE, so nothing
    // appears on the screen during the test.
    HWND host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 600, 100, nullptr, nullptr, nullptr, nullptr);
    HWND panel = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), host,
                                    NoDialogProc, 0);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(GetWindowLongA(panel, GWL_STYLE) & WS_CHILD);
    for (int control : {IDC_PANEL_LABEL, IDC_PANEL_DESCRIPTION}) {
      HWND item = GetDlgItem(panel, control);
      ASSERT_NE(item, nullptr);
      // Reads the control's own style bit. IsWindowVisible would be false in any case, because the
      // host above it is hidden, and would prove nothing about the template.
      EXPECT_FALSE(GetWindowLongA(item, GWL_STYLE) & WS_VISIBLE);
    }
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(panel, IDC_PANEL_DESCRIPTION), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    // Destroying the host also destroys the panel, its child.
    DestroyWindow(host);
  }
}

// ---- shell file types -------------------------------------------------------------

std::string DefaultValue(const std::string& key, bool* exists = nullptr) {
  HKEY k;
  if (exists) *exists = false;
  // A missing key and a key without a default string return different markers, so a failed
  // comparison tells which of the two was found.
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<no key>";
  if (exists) *exists = true;
  char data[1024];
  DWORD size = sizeof data, type = 0;
  std::string value = "<no value>";
  // The empty name asks for the key's default value. The size returned counts a stored terminating
  // zero, which is cut off: "&Open" comes back as 6 bytes and becomes 5 characters. A value of
  // another type, or one too long for the buffer, stays "<no value>".
  if (RegQueryValueExA(k, "", nullptr, &type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS &&
      type == REG_SZ)
    value.assign(data, size && data[size - 1] == '\0' ? size - 1 : size);
  RegCloseKey(k);
  return value;
}

// Relies on the flag and not on the returned text, so a key without a default value still counts
// as existing.
bool KeyExists(const std::string& key) {
  bool exists = false;
  DefaultValue(key, &exists);
  return exists;
}

// Removes the key with all its subkeys. The result is ignored because the fixture also calls this
// for keys that were never created.
void DeleteTree(const char* key) { SHDeleteKeyA(HKEY_CLASSES_ROOT, key); }

// Cleans before each test as well as after it, so that keys left by an interrupted run cannot make
// a registration check pass. The path holds a space on purpose of the checks: the expected
// commands must quote it.
class FileTypes : public ::testing::Test {
 protected:
  void SetUp() override { TearDown(); }
  void TearDown() override {
    for (const char* key : {".img", ".imz", kImgProgId, kImzProgId}) DeleteTree(key);
  }
  const std::string path_ = "C:\\Program Files\\Diskwright\\diskwright.exe";
};

// The whole table of keys, for both types.
void ExpectRegistered(const std::string& path, const char* ext, const std::string& progId, const char* icon) {
  SCOPED_TRACE(progId);
  EXPECT_EQ(DefaultValue(ext), progId);
  // The icon entry is the bare path followed by a comma and an index, without the quotes that the
  // commands below carry.
  EXPECT_EQ(DefaultValue(progId + "\\DefaultIcon"), path + icon);
  EXPECT_EQ(DefaultValue(progId + "\\Shell\\open"), "&Open");
  EXPECT_EQ(DefaultValue(progId + "\\Shell\\open\\command"), "\"" + path + "\" \"%1\"");
  EXPECT_EQ(DefaultValue(progId + "\\Shell\\write_image_to_floppy_disk"), "&Write Image to Floppy Disk");
  EXPECT_EQ(DefaultValue(progId + "\\Shell\\write_image_to_floppy_disk\\command"), "\"" + path + "\" /W \"%1\"");
  // No default verb.
  EXPECT_EQ(DefaultValue(progId + "\\Shell"), "<no value>");
}

TEST_F(FileTypes, FirstRunRegistersBothTypesExactly) {
  RegisterFileTypesFirstRun(path_);
  ExpectRegistered(path_, ".img", kImgProgId, ",1");
  ExpectRegistered(path_, ".imz", kImzProgId, ",2");
  EXPECT_TRUE(IsTypeRegistered(".img", path_));
  EXPECT_TRUE(IsTypeRegistered(".imz", path_));
  // The old verb's creation and deletion leave nothing behind.
  EXPECT_FALSE(KeyExists(std::string(kImgProgId) + "\\Shell\\write image to floppy disk"));
}

TEST_F(FileTypes, FirstRunRemovesTheVerbsOfOlderVersions) {
  for (const char* progId : {kImgProgId, kImzProgId}) {
    HKEY k;
    std::string key = std::string(progId) + "\\Shell\\write image to floppy disk\\command";
    // Creates the missing parent keys too, so this one call makes both the old verb and its
    // command subkey.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // The length counts the terminating zero: 11 characters and 1 zero byte make 12.
    RegSetValueExA(k, "", 0, REG_SZ, reinterpret_cast<const BYTE*>("old /W \"%1\""), 12);
    RegCloseKey(k);
  }
  RegisterFileTypesFirstRun(path_);
  for (const char* progId : {kImgProgId, kImzProgId}) {
    EXPECT_FALSE(KeyExists(std::string(progId) + "\\Shell\\write image to floppy disk")) << progId;
    EXPECT_TRUE(KeyExists(std::string(progId) + "\\Shell\\write_image_to_floppy_disk")) << progId;
  }
}

TEST_F(FileTypes, UnregisteringKeepsTheProgIdAndReRegisteringRestoresTheLink) {
  RegisterImgType(true, path_);
  RegisterImzType(true, path_);
  RegisterImgType(false, path_);
  // Only the link from the extension must be gone; the check accepts a deleted key as well as a
  // changed or missing value.
  EXPECT_NE(DefaultValue(".img"), kImgProgId);
  EXPECT_FALSE(IsTypeRegistered(".img", path_));
  EXPECT_TRUE(IsTypeRegistered(".imz", path_));
  // The ProgID's command must survive, and the other type must be unaffected by unregistering this
  // one.
  EXPECT_EQ(DefaultValue(std::string(kImgProgId) + "\\Shell\\open\\command"), "\"" + path_ + "\" \"%1\"");
  RegisterImgType(true, path_);
  EXPECT_TRUE(IsTypeRegistered(".img", path_));
}

TEST_F(FileTypes, IsTypeRegisteredWantsThisProgramsOwnPath) {
  EXPECT_FALSE(IsTypeRegistered(".img", path_));  // nothing registered
  RegisterImgType(true, path_);
  // The path is searched for as a case-sensitive substring of the stored open command.
  // "diskwright.exe" occurs in it and passes, while "C:\program files" differs from the stored
  // "C:\Program Files" in its letters' case and fails.
  struct Case {
    std::string path;
    bool registered;
  } cases[] = {
      {path_, true},
      {"C:\\Other\\diskwright.exe", false},
      {"C:\\PROGRA~1\\DISKWR~1\\diskwright.exe", false},  // a short path
      {"diskwright.exe", true},                            // contained in the stored command
      {"C:\\program files\\diskwright\\diskwright.exe", false},  // case counts
  };
  for (const Case& c : cases) EXPECT_EQ(IsTypeRegistered(".img", c.path), c.registered) << c.path;
  // The extension points to a ProgID without an open command.
  DeleteTree(kImgProgId);
  // The .img key still names the ProgID here, so the link alone must not count as registered.
  EXPECT_FALSE(IsTypeRegistered(".img", path_));
}

// ---- Commandline Help ---------------------------------------------------------------

std::vector<std::string> ChildTexts(HWND dialog, const char* className) {
  std::vector<std::string> texts;
  // Children come in z-order, which for a freshly created dialog is the order of the controls in
  // its template.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[32];
    GetClassNameA(child, name, sizeof name);
    if (lstrcmpiA(name, className) != 0) continue;
    // Group boxes have the window class Button as well. The low four bits of a button's style hold
    // its kind, so they are skipped here; for other classes those bits mean something else, hence
    // the second condition.
    if ((GetWindowLongA(child, GWL_STYLE) & 0x0F) == BS_GROUPBOX && lstrcmpiA(className, "Button") == 0) continue;
    char text[1024];
    GetWindowTextA(child, text, sizeof text);
    texts.emplace_back(text);
  }
  return texts;
}

TEST(CommandLineHelp, TemplateShowsExactlyTheHelpTexts) {
  HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_COMMANDLINE_HELP), nullptr,
                                   NoDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  char caption[64];
  GetWindowTextA(dialog, caption, sizeof caption);
  EXPECT_STREQ(caption, "Commandline Help");
  // The expected list is the usage lines followed by the exit code lines. Comparing whole vectors
  // makes a missing, extra or reordered static fail.
  std::vector<std::string> texts = CommandLineHelpLines();
  texts.insert(texts.end(), ExitCodeHelpLines().begin(), ExitCodeHelpLines().end());
  EXPECT_EQ(ChildTexts(dialog, "Static"), texts);
  EXPECT_EQ(ChildTexts(dialog, "Button"), std::vector<std::string>{"OK"});
  // The usage line has a static edge and its text centred vertically.
  HWND usage = GetWindow(dialog, GW_CHILD);
  // The usage line is found by position, as the dialog's second child, so reordering the template
  // changes which control is checked.
  usage = GetWindow(usage, GW_HWNDNEXT);
  EXPECT_TRUE(GetWindowLongA(usage, GWL_EXSTYLE) & WS_EX_STATICEDGE);
  EXPECT_TRUE(GetWindowLongA(usage, GWL_STYLE) & SS_CENTERIMAGE);
  DestroyWindow(dialog);
}

// Every text of the help fits its control whole, in the dialog's own font:
// the height the text needs when a static control lays it out (words
// wrapped, tabs expanded) is at most the control's, and no two texts overlap
// or touch. Printed for each line.
TEST(CommandLineHelp, EveryTextIsFullyVisible) {
  HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_COMMANDLINE_HELP), nullptr,
                                   NoDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  HDC dc = GetDC(dialog);
  std::vector<RECT> placed;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[32];
    GetClassNameA(child, name, sizeof name);
    if (lstrcmpiA(name, "Static") != 0) continue;
    char text[1024];
    GetWindowTextA(child, text, sizeof text);
    RECT client;
    GetClientRect(child, &client);
    // DrawText measures with the font selected into the device context, so the control's own font
    // goes in first; the old one is put back before the context is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(child, WM_GETFONT, 0, 0)));
    // The width is fixed to the control's, and DT_CALCRECT grows the height as words wrap. Two
    // lines of 13 px need 26, too much for a control 20 px high. A single word wider than the
    // control widens the rectangle instead, which the check of the right edge catches.
    RECT needed = {0, 0, client.right, 0};
    DrawTextA(dc, text, -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP);
    SelectObject(dc, old);
    std::printf("%3ld x %3ld px, text needs %3ld x %3ld: %s\n", client.right, client.bottom, needed.right,
                needed.bottom, text);
    EXPECT_LE(needed.bottom, client.bottom) << text;
    EXPECT_LE(needed.right, client.right) << text;
    RECT on;
    // Screen coordinates are needed to compare controls with each other, as every client rectangle
    // starts at 0, 0.
    GetWindowRect(child, &on);
    for (const RECT& other : placed) {
      RECT both;
      EXPECT_FALSE(IntersectRect(&both, &on, &other)) << text << " overlaps the text above it";
    }
    // Added only after the comparison, so no control is compared with itself and each pair is
    // checked once.
    placed.push_back(on);
  }
  ReleaseDC(dialog, dc);
  DestroyWindow(dialog);
}

// The exit codes of a command-line run for each way a job ends, and the
// help's lines of them.
TEST(CommandLineHelp, ExitCodesOfEachOutcome) {
  const struct {
    JobOutcome outcome;
    int code;
  } cases[] = {{JobOutcome::Done, 0},
               {JobOutcome::DoneWithLosses, 3},
               {JobOutcome::Refused, 4},
               {JobOutcome::Cancelled, 130},
               {JobOutcome::Failed, -1}};
  // The outcome is printed as a number because a scoped enum has no stream output of its own.
  for (const auto& c : cases) EXPECT_EQ(ExitCodeFor(c.outcome), c.code) << static_cast<int>(c.outcome);
  // Two tabs separate code and text, which is why the visibility test measures with tabs expanded.
  EXPECT_EQ(ExitCodeHelpLines(),
            (std::vector<std::string>{"0\t\tDone", "3\t\tDone, unreadable sectors saved as zeros",
                                      "4\t\tRefused, nothing was changed", "130\t\tCancelled",
                                      "-1\t\tFailed, or the command line was refused"}));
}

}  // namespace
}  // namespace dw
