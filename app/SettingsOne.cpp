// SPDX-License-Identifier: MIT
#include "SettingsOne.h"

#include <commctrl.h>

#include "DiskwrightIds.h"
#include "Messages.h"
#include "WinApp.h"
#include "FileTypes.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "WinPlatformFlags.h"

namespace dw {

// Moves the settings between g_settings, the page's int members and the controls. The constructor
// fills the members, DoDataExchange carries them to and from the controls, and OnOK copies them
// back; until then g_settings is unchanged, so a cancelled sheet leaves no trace. The two AtStart
// members are initialized from registerImg_ and registerImz_, so they must stay declared after
// them.
CSettingsOne::CSettingsOne()
    : CMyPropertyPage(IDD_SETTINGS_GENERAL),
      emergency_(g_settings.Emergency),
      useBDrive_(lstrcmpiA(g_settings.FDLetter.c_str(), "A:") != 0 ? 1 : 0),
      suppress_(g_settings.Suppress),
      sound_(g_settings.Sound),
      compatible_(g_settings.Compatible),
      registerImg_(IsTypeRegistered(".img") ? 1 : 0),
      registerImz_(IsTypeRegistered(".imz") ? 1 : 0),
      windowFx_(g_settings.WindowFx),
      verify_(g_settings.Verify),
      retries_(g_settings.Retries),
      imgRegisteredAtStart_(registerImg_),
      imzRegisteredAtStart_(registerImz_) {}

CSettingsOne::~CSettingsOne() = default;

void CSettingsOne::DoDataExchange(CDataExchange* dx) {
  CMyPropertyPage::DoDataExchange(dx);
  DDX_Check(dx, IDC_EMERGENCY, emergency_);
  DDX_Check(dx, IDC_USE_B_DRIVE, useBDrive_);
  DDX_Check(dx, IDC_SUPPRESS, suppress_);
  DDX_Check(dx, IDC_SOUND, sound_);
  DDX_Check(dx, IDC_COMPATIBLE, compatible_);
  DDX_Check(dx, IDC_REGISTER_IMG, registerImg_);
  DDX_Check(dx, IDC_REGISTER_IMZ, registerImz_);
  DDX_Check(dx, IDC_WINDOW_FX, windowFx_);
  DDX_Check(dx, IDC_VERIFY, verify_);
  // The field takes digits only as typed, but a paste brings anything.
  if (!DDX_Text(dx, IDC_RETRIES, retries_, 0, kMaxRetries)) {
    AfxMessageBox(GetParent(dx->dialog), FormatMessageId(IDS_RETRIES_RANGE, {0, kMaxRetries}), MB_OK | MB_ICONSTOP);
    DDX_Fail(dx, IDC_RETRIES);
  }
}

BOOL CSettingsOne::OnInitDialog() {
  CMyPropertyPage::OnInitDialog();
  // Two characters cover the range up to 99; a larger kMaxRetries would need a larger limit here.
  SendDlgItemMessageA(m_hWnd, IDC_RETRIES, EM_LIMITTEXT, 2, 0);
  // The 16-bit range message: every version of the common controls has it.
  SendDlgItemMessageA(m_hWnd, IDC_RETRIES_SPIN, UDM_SETRANGE, 0, MAKELPARAM(kMaxRetries, 0));
  // Layered windows need Windows 2000 or later.
  if (g_nNtMajorVersion < 5) EnableWindow(GetDlgItem(IDC_WINDOW_FX), FALSE);
  return TRUE;
}

// Reads the members, not the controls, so the data exchange out of the controls must have run
// before this.
void CSettingsOne::OnOK() {
  g_settings.Emergency = emergency_;
  g_settings.Sound = sound_;
  g_settings.Compatible = compatible_;
  g_settings.WindowFx = windowFx_;
  g_settings.Retries = retries_;
  g_settings.Suppress = suppress_;
  g_settings.Verify = verify_;
  // Only these two letters are ever written back: a stored "C:" ticks the box in the constructor,
  // and OK then makes it "B:".
  g_settings.FDLetter = useBDrive_ ? "B:" : "A:";
  SaveSettings(g_settings);
  bool changed = false;
  // Compared with the state at construction, so a box ticked and then unticked again registers
  // nothing.
  if (registerImg_ != imgRegisteredAtStart_) {
    RegisterImgType(registerImg_ != 0);
    changed = true;
  }
  if (registerImz_ != imzRegisteredAtStart_) {
    RegisterImzType(registerImz_ != 0);
    changed = true;
  }
  // One notice covers both types, sent after the last registration.
  if (changed) NotifyShellOfAssociations();
  CMyPropertyPage::OnOK();
}

INT_PTR RunSettingsSheet(HWND owner) {
  CSettingsOne page;
  page.pageFlags &= ~static_cast<DWORD>(PSP_HASHELP);
  CMyPropertySheet sheet("Settings", owner);
  sheet.headerFlags |= PSH_NOAPPLYNOW;
  sheet.headerFlags &= ~static_cast<DWORD>(PSH_HASHELP);
  // The sheet gets a pointer to a local object: the page must outlive DoModal, and being declared
  // first it is also destroyed after the sheet.
  sheet.AddPage(&page);
  return sheet.DoModal();
}

}  // namespace dw
