// SPDX-License-Identifier: MIT
// The link control: which targets it opens, the browser command of its
// fallback, its error texts, and the About box's links as they come up.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "AboutDlg.h"
#include "HyperLink.h"
#include "resource.h"

namespace dw {
namespace {

// Each row pins one rule of IsSafeLinkTarget: http, https and mailto pass in either letter case,
// and other schemes, drive paths and UNC paths do not. The scheme has to begin at the first
// character, so a leading blank is enough to refuse an http address, and "http" without its colon
// fails as well.
TEST(HyperLink, OpensOnlyWebAndMailTargets) {
  struct Case {
    const char* target;
    bool safe;
  } cases[] = {
      {"http://www.example.com/", true},
      {"HTTPS://www.example.com/a?b=c", true},
      {"mailto:someone@example.com", true},
      {"MailTo:someone@example.com", true},
      {"file:///C:/windows/system32/calc.exe", false},
      {"C:\\windows\\notepad.exe", false},
      {"\\\\server\\share\\x.exe", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com/", false},
      {" http://example.com/", false},
      {"http", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeLinkTarget(c.target), c.safe) << c.target;
}

// Blanks, quotes and control characters of a target reach the shell
// percent-encoded; everything else, "%" included, as it is.
TEST(HyperLink, TargetsAreEncodedBeforeLaunching) {
  // In the control character row the five bytes CR, LF, tab, 0x01 and 0x7F each become "%" and two
  // upper-case hex digits, giving %0D%0A%09%01%7F. Bytes above 0x7F, as in the \xE4\xF6 row, stay
  // single bytes. "%20" must not turn into "%2520", so a target that is already encoded keeps its
  // meaning.
  struct Case {
    const char* target;
    const char* launched;
  } cases[] = {
      {"http://www.example.com/a?b=c&d=%20e#f", "http://www.example.com/a?b=c&d=%20e#f"},
      {"http://x.example/\" --kiosk \"file:///etc/passwd", "http://x.example/%22%20--kiosk%20%22file:///etc/passwd"},
      {"https://x.example/a b", "https://x.example/a%20b"},
      {"http://x/\r\n\t\x01\x7f.", "http://x/%0D%0A%09%01%7F."},
      {"mailto:someone@example.com?subject=two words", "mailto:someone@example.com?subject=two%20words"},
      {"http://x/\xE4\xF6", "http://x/\xE4\xF6"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeLinkTarget(c.target), c.launched) << c.target;
}

// The command is cut at its %1, quoted or not, and the quoted target is appended after a blank.
// The blank that stood before %1 stays, hence two blanks in those rows and one where the command
// has no %1. Whatever followed %1 is dropped: "-nohome %1 -x" loses its "-x".
TEST(HyperLink, FallbackCommandQuotesTheTarget) {
  struct Case {
    const char* command;
    const char* target;
    const char* line;
  } cases[] = {
      {"\"C:\\b\\browser.exe\" \"%1\"", "http://x/", "\"C:\\b\\browser.exe\"  \"http://x/\""},
      {"C:\\b\\browser.exe -nohome %1 -x", "http://x/", "C:\\b\\browser.exe -nohome  \"http://x/\""},
      {"C:\\b\\browser.exe", "http://x/", "C:\\b\\browser.exe \"http://x/\""},
      // A quote in the target cannot end the argument and add another.
      {"browser.exe %1", "http://x/\" -evil \"y", "browser.exe  \"http://x/%22 -evil %22y\""},
      {"browser.exe %1", "http://x/\r\ny", "browser.exe  \"http://x/%0D%0Ay\""},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkFallbackCommand(c.command, c.target), c.line) << c.command;
}

// ShellExecute reports failure as a value of 32 or less, the range these codes come from. A code
// without a text of its own, such as 1 or -7, gets the numbered message. The comparison is exact,
// so line breaks and the trailing blank of code 26 count.
TEST(HyperLink, ErrorTexts) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {0, "The operating system is out\nof memory or resources."},
      {2, "The specified file was not found."},
      {3, "The specified path was not found."},
      {5, "The operating system denied\naccess to the specified file."},
      {8, "There was not enough memory to complete the operation."},
      {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
      {26, "A sharing violation occurred. "},
      {27, "The filename association is\nincomplete or invalid."},
      {28, "The DDE transaction could not\nbe completed because the request timed out."},
      {29, "The DDE transaction failed."},
      {30, "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
      {31, "There is no application associated\nwith the given filename extension."},
      {32, "The specified dynamic-link library was not found."},
      {1, "Unknown Error (1) occurred."},
      {-7, "Unknown Error (-7) occurred."},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkErrorText(c.code), c.text) << c.code;
}

// The About box as it comes up: looked at once initialised, then closed.
class InspectedAbout : public CAboutDlg {
 public:
  // The base class runs first, since the links are read as it leaves them. EndDialog during
  // initialisation makes DoModal return without waiting for input.
  BOOL OnInitDialog() override {
    CAboutDlg::OnInitDialog();
    for (CHyperLink* link : {&WebLink(), &EmailLink()}) {
      Seen seen;
      seen.text = link->Text();
      seen.target = link->GetTarget();
      seen.tip = link->ToolTip().GetToolText(1u);
      // The font still belongs to the control and is only borrowed here, so it is not deleted.
      HFONT font = reinterpret_cast<HFONT>(link->Send(WM_GETFONT));
      // Zeroed first, so that a failed GetObjectA reads as not underlined and fails the test.
      LOGFONTA attributes = {};
      GetObjectA(font, sizeof attributes, &attributes);
      seen.underlined = attributes.lfUnderline != 0;
      RECT client;
      GetClientRect(link->GetSafeHwnd(), &client);
      seen.width = client.right;
      HDC dc = GetDC(link->GetSafeHwnd());
      // A fresh device context holds the system font; without this selection the extent would be
      // measured in the wrong font.
      HGDIOBJ old = SelectObject(dc, font);
      SIZE extent = {};
      GetTextExtentPoint32A(dc, seen.text.c_str(), static_cast<int>(seen.text.size()), &extent);
      SelectObject(dc, old);
      ReleaseDC(link->GetSafeHwnd(), dc);
      seen.textWidth = extent.cx;
      seen.flags = link->GetFlags();
      links.push_back(seen);
    }
    name = ItemText(IDC_ABOUT_NAME);
    date = ItemText(IDC_ABOUT_DATE);
    EndDialog(IDOK);
    return TRUE;
  }
  // Holds copies, because the controls no longer exist once DoModal has returned. The defaults of
  // width and textWidth differ, so an unfilled record cannot pass as fitted.
  struct Seen {
    std::string text, target, tip;
    bool underlined = false;
    int width = 0, textWidth = -1;
    DWORD flags = 0;
  };
  // Web link first, then mail link; the test indexes them in that order.
  std::vector<Seen> links;
  std::string name, date;
};

TEST(HyperLink, AboutBoxLinksComeUpFittedUnderlinedWithTheirTargets) {
  InspectedAbout about;
  ASSERT_EQ(about.DoModal(), IDOK);
  EXPECT_EQ(about.name, "Diskwright 1.5.2");
  EXPECT_EQ(about.date, "November 13, 2001");
  // Stops the test here if a link is missing, before the references below index the vector.
  ASSERT_EQ(about.links.size(), 2u);
  const InspectedAbout::Seen& web = about.links[0];
  const InspectedAbout::Seen& mail = about.links[1];
  EXPECT_EQ(web.text, kWebAddress);
  EXPECT_EQ(web.target, kWebAddress);
  EXPECT_EQ(web.tip, kWebAddress);
  EXPECT_EQ(mail.text, kAuthorEmail);
  EXPECT_EQ(mail.target, std::string("mailto:") + kAuthorEmail);
  EXPECT_EQ(mail.tip, std::string("mailto:") + kAuthorEmail);
  for (const auto& link : about.links) {
    EXPECT_TRUE(link.underlined);
    EXPECT_EQ(link.flags, 0x15u);
    // Rules out an empty or unmeasured text, whose extent of 0 could equal a control of width 0.
    EXPECT_GT(link.textWidth, 0);
    EXPECT_EQ(link.width, link.textWidth) << link.text;
  }
}

}  // namespace
}  // namespace dw
