// SPDX-License-Identifier: MIT
// The About box and the link control in this process, driven through the UI
// driver: colours read back from the screen, clicks and the space bar
// launching through handlers registered for the schemes (a recorder program
// that writes down what it was given), the browser fallback, failing and
// refused launches.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <string>

#include "AboutDlg.h"
#include "AppTestSupport.h"
#include "DrivenWindow.h"
#include "HyperLink.h"
#include "MyDialog.h"
#include "UiDriver.h"
#include "resource.h"

namespace dw {
namespace {

using apptest::SetClassesDefault;

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kTeal = RGB(0, 128, 128);
constexpr COLORREF kPurple = RGB(128, 0, 128);

std::string Folder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

// True when some pixel of the control on the screen has exactly `colour`.
bool ShowsColour(HWND control, COLORREF colour) {
  RECT r;
  GetWindowRect(control, &r);
  HDC screen = GetDC(nullptr);
  bool found = false;
  for (int y = r.top; y < r.bottom && !found; ++y)
    for (int x = r.left; x < r.right && !found; ++x) found = GetPixel(screen, x, y) == colour;
  ReleaseDC(nullptr, screen);
  return found;
}

void Focus(HWND dialog, int id) {
  SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), TRUE);
}

void ClickAt(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  ui::MouseMove(x, y);
  ui::MouseDown(x, y);
  ui::MouseUp(x, y);
}

// A dialog on the About template whose web-link control is a link to `target`.
class LinkDialog : public CMyDialog {
 public:
  explicit LinkDialog(const std::string& target) : CMyDialog(IDD_ABOUTBOX, nullptr), target_(target) {}
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_ABOUT_WEB, link); }
  BOOL OnInitDialog() override {
    CMyDialog::OnInitDialog();
    SetItemText(IDC_ABOUT_WEB, target_);
    link.SetTarget(target_);
    return TRUE;
  }
  CHyperLink link;

 private:
  std::string target_;
};

class Links : public ::testing::Test {
 protected:
  void SetUp() override {
    record_ = apptest::WorkFolder("links") + "record.txt";
    DeleteFileA(record_.c_str());
    SetEnvironmentVariableA("DW_LINK_RECORD", record_.c_str());
    const std::string recorder = "\"" + Folder() + "link_recorder.exe\" \"%1\"";
    for (const char* scheme : {"http", "https", "mailto"}) SetClassesDefault(std::string(scheme) + "\\shell\\open\\command", recorder);
  }
  // What the recorder was given, once it has written it.
  std::string Recorded() {
    std::string text;
    ui::WaitUntil([&] { return !(text = apptest::ReadFileBytes(record_)).empty(); });
    return text;
  }
  static bool Answer(const std::string& text) {
    std::string seen;
    const bool ok = ui::AnswerMessageBox(GetCurrentProcessId(), "Diskwright", text, IDOK, ui::kDefaultTimeoutMs, &seen);
    EXPECT_TRUE(ok) << "no box \"" << text << "\", seen \"" << seen << "\"";
    return ok;
  }
  std::string record_;
};

// Runs first: the class-wide colours are still the defaults.
TEST_F(Links, DefaultColoursAreBlueTealWhenFocusedAndPurpleOnceVisited) {
  LinkDialog dialog("http://www.example.com/default");
  apptest::RunDriven(dialog, [&](HWND d) {
    HWND link = GetDlgItem(d, IDC_ABOUT_WEB);
    EXPECT_TRUE(ui::WaitUntil([&] { return ShowsColour(link, kBlue); })) << "link colour";
    Focus(d, IDC_ABOUT_WEB);
    EXPECT_TRUE(ui::WaitUntil([&] { return ShowsColour(link, kTeal) && !ShowsColour(link, kBlue); }))
        << "active colour";
    ClickAt(link);
    EXPECT_EQ(Recorded(), "http://www.example.com/default\n");
    Focus(d, IDOK);
    EXPECT_TRUE(ui::WaitUntil([&] { return ShowsColour(link, kPurple) && !ShowsColour(link, kTeal); }))
        << "visited colour";
  });
  EXPECT_TRUE(dialog.link.IsVisited());
}

TEST_F(Links, AboutBoxLinksStayBlueAndOpenByClickAndSpaceBar) {
  CAboutDlg about;
  apptest::RunDriven(about, [&](HWND d) {
    EXPECT_EQ(ui::Text(d), "About Diskwright");
    EXPECT_EQ(ui::ItemText(d, IDC_ABOUT_NAME), "Diskwright 1.5.2");
    EXPECT_EQ(ui::ItemText(d, IDC_ABOUT_DATE), "November 13, 2001");
    EXPECT_EQ(ui::ItemText(d, IDC_ABOUT_EMAIL), kAuthorEmail);
    EXPECT_EQ(ui::ItemText(d, IDC_ABOUT_WEB), kWebAddress);
    HWND web = GetDlgItem(d, IDC_ABOUT_WEB), mail = GetDlgItem(d, IDC_ABOUT_EMAIL);
    for (HWND link : {web, mail}) EXPECT_TRUE(ui::WaitUntil([&] { return ShowsColour(link, kBlue); }));
    apptest::KeepScreenshot("about-box", d);

    RECT r;
    GetWindowRect(web, &r);
    ui::MouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_TRUE(ui::WaitUntil([&] {
      CURSORINFO cursor = {};
      cursor.cbSize = sizeof cursor;
      return GetCursorInfo(&cursor) && cursor.hCursor == LoadCursorA(nullptr, MAKEINTRESOURCEA(32649));
    })) << "no hand cursor over the link";
    ClickAt(web);
    EXPECT_EQ(Recorded(), std::string(kWebAddress) + "\n");
    EXPECT_TRUE(ShowsColour(web, kBlue) && !ShowsColour(web, kTeal)) << "focused and visited, still blue";

    DeleteFileA(record_.c_str());
    Focus(d, IDC_ABOUT_EMAIL);
    ui::PressKey(d, VK_SPACE);
    EXPECT_EQ(Recorded(), std::string("mailto:") + kAuthorEmail + "\n");
    Focus(d, IDOK);
    for (HWND link : {web, mail})
      EXPECT_TRUE(ui::WaitUntil([&] { return ShowsColour(link, kBlue) && !ShowsColour(link, kPurple); }));
    ui::Click(d, IDOK);
  });
}

// No handler for the scheme: the browser registered for .htm is started with
// the target as one quoted argument, whatever the target holds.
TEST_F(Links, WithoutAHandlerTheHtmBrowserGetsTheTargetAsOneArgument) {
  SHDeleteKeyA(HKEY_CLASSES_ROOT, "http");
  SetClassesDefault(".htm", "dwtestpage");
  SetClassesDefault("dwtestpage\\shell\\open\\command", "\"" + Folder() + "link_recorder.exe\" -page \"%1\"");
  LinkDialog dialog("http://www.example.com/a\" -evil \"b");
  apptest::RunDriven(dialog, [&](HWND d) { ClickAt(GetDlgItem(d, IDC_ABOUT_WEB)); Recorded(); });
  EXPECT_EQ(apptest::ReadFileBytes(record_), "-page\nhttp://www.example.com/a%22%20-evil%20%22b\n");
  EXPECT_TRUE(dialog.link.IsVisited());
}

// An address with quotes and blanks (as a server may send one) reaches the
// scheme's handler as one argument, encoded.
TEST_F(Links, QuotesAndBlanksInAWebAddressCannotAddArguments) {
  LinkDialog dialog("http://x.example/\" --kiosk \"file:///etc/passwd");
  apptest::RunDriven(dialog, [&](HWND d) { ClickAt(GetDlgItem(d, IDC_ABOUT_WEB)); Recorded(); });
  EXPECT_EQ(apptest::ReadFileBytes(record_), "http://x.example/%22%20--kiosk%20%22file:///etc/passwd\n");
  EXPECT_TRUE(dialog.link.IsVisited());
}

TEST_F(Links, AFailingLaunchBeepsAndShowsWhy) {
  const std::string missing = "\"C:\\nowhere\\missing-browser.exe\" \"%1\"";
  SetClassesDefault("http\\shell\\open\\command", missing);
  SetClassesDefault(".htm", "dwtestpage");
  SetClassesDefault("dwtestpage\\shell\\open\\command", missing);
  LinkDialog dialog("http://www.example.com/missing");
  apptest::RunDriven(dialog, [&](HWND d) {
    ClickAt(GetDlgItem(d, IDC_ABOUT_WEB));
    Answer("Can't open link:\n\nThe specified file was not found.");
  });
  EXPECT_FALSE(dialog.link.IsVisited());
}

// Targets other than web and mail addresses are never launched.
TEST_F(Links, FileAndProgramTargetsAreRefused) {
  const std::string recorder = Folder() + "link_recorder.exe";
  SetClassesDefault("file\\shell\\open\\command", "\"" + recorder + "\" \"%1\"");
  SetClassesDefault(".htm", "dwtestpage");
  SetClassesDefault("dwtestpage\\shell\\open\\command", "\"" + recorder + "\" \"%1\"");
  for (const std::string& target : {"file:///" + recorder, recorder, std::string("C:\\windows\\notepad.exe")}) {
    SCOPED_TRACE(target);
    LinkDialog dialog(target);
    apptest::RunDriven(dialog, [&](HWND d) {
      ClickAt(GetDlgItem(d, IDC_ABOUT_WEB));
      Answer("Can't open link:\n\nThe operating system denied\naccess to the specified file.");
    });
    EXPECT_FALSE(dialog.link.IsVisited());
  }
  Sleep(500);  // a launched recorder would have written by now
  EXPECT_EQ(apptest::ReadFileBytes(record_), "");
}

}  // namespace
}  // namespace dw
