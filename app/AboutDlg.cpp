// SPDX-License-Identifier: MIT
#include "AboutDlg.h"

#include "DiskwrightIds.h"
#include "Messages.h"
#include "ProgramVersion.h"

#ifndef DISKWRIGHT_AUTHOR_EMAIL
#error "DISKWRIGHT_AUTHOR_EMAIL: the author's e-mail address, a setting of the build"
#endif
#ifndef DISKWRIGHT_WEB_ADDRESS
#error "DISKWRIGHT_WEB_ADDRESS: the vendor's web address, a setting of the build"
#endif

namespace dw {

// Fills the About box from build settings and fixed text: DoDataExchange ties the two link
// controls to their members, and OnInitDialog sets the captions and what each link opens.
const char* const kAuthorEmail = DISKWRIGHT_AUTHOR_EMAIL;
// External only because the header's extern declaration comes first; a const pointer at namespace
// scope is otherwise local to its source file.
const char* const kWebAddress = DISKWRIGHT_WEB_ADDRESS;

namespace {

constexpr const char* kAppName = "Diskwright";
constexpr const char* kReleaseDate = "November 13, 2001";
constexpr COLORREF kBlue = RGB(0, 0, 255);

}  // namespace

CAboutDlg::CAboutDlg(HWND parent) : CMyDialog(IDD_ABOUTBOX, parent) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* dx) {
  CMyDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_ABOUT_WEB, webLink_);
  DDX_Control(dx, IDC_ABOUT_EMAIL, emailLink_);
}

BOOL CAboutDlg::OnInitDialog() {
  CMyDialog::OnInitDialog();
  SetItemText(IDC_ABOUT_NAME, FormatText("%s %s", {kAppName, kProgramVersion}));
  SetItemText(IDC_ABOUT_DATE, kReleaseDate);
  SetItemText(IDC_ABOUT_EMAIL, kAuthorEmail);
  SetItemText(IDC_ABOUT_WEB, kWebAddress);
  webLink_.SetTarget(kWebAddress);
  // Called on the class, not on webLink_, so the colours belong to no single link.
  CHyperLink::SetLinkColours(kBlue, kBlue, kBlue, kBlue);
  // The control shows the bare address; only the target carries the mailto: scheme, which marks it
  // as mail.
  emailLink_.SetTarget(FormatText("mailto:%s", {kAuthorEmail}));
  CHyperLink::SetLinkColours(kBlue, kBlue, kBlue, kBlue);
  return TRUE;
}

}  // namespace dw
