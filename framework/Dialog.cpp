// SPDX-License-Identifier: MIT
#include "Dialog.h"

#include "WinApp.h"

namespace dw {

void DDX_Check(CDataExchange* dx, int id, int& value) {
  if (dx->saveAndValidate)
    value = IsDlgButtonChecked(dx->dialog, id) == BST_CHECKED ? 1 : 0;
  else
    CheckDlgButton(dx->dialog, id, value ? BST_CHECKED : BST_UNCHECKED);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  if (!dx->saveAndValidate) {
    SetDlgItemInt(dx->dialog, id, static_cast<UINT>(value), FALSE);
    return;
  }
  BOOL number = FALSE;
  const UINT typed = GetDlgItemInt(dx->dialog, id, &number, FALSE);
  if (number) value = static_cast<int>(typed);
}

void DDX_Control(CDataExchange* dx, int id, CControl& control) {
  if (!control.GetSafeHwnd()) control.SubclassDlgItem(dx->dialog, id);
}

CDialog::CDialog(UINT templateId, HWND parent) : templateId_(templateId), parent_(parent) {}

CDialog::~CDialog() {
  if (m_hWnd) DestroyWindow(m_hWnd);
}

CDialog* CDialog::FromHandle(HWND window) {
  return reinterpret_cast<CDialog*>(GetWindowLongPtrA(window, DWLP_USER));
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(window, DWLP_USER, lParam);
    reinterpret_cast<CDialog*>(lParam)->m_hWnd = window;
  }
  CDialog* dialog = FromHandle(window);
  if (!dialog) return FALSE;
  LRESULT result = 0;
  if (!dialog->WindowProc(message, wParam, lParam, &result)) return FALSE;
  switch (message) {
    // These return their value directly, not through DWLP_MSGRESULT.
    case WM_INITDIALOG:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
      return static_cast<INT_PTR>(result);
    default:
      SetWindowLongPtrA(window, DWLP_MSGRESULT, result);
      return TRUE;
  }
}

bool CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_INITDIALOG:
      *result = OnInitDialog();
      return true;
    case WM_COMMAND:
      *result = 0;
      return OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    default:
      return CControl::ReflectCtlColor(message, wParam, lParam, result);
  }
}

bool CDialog::UpdateData(bool saveAndValidate) {
  CDataExchange dx{m_hWnd, saveAndValidate};
  DoDataExchange(&dx);
  return !dx.failed;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnInitDialog() {
  UpdateData(false);
  return TRUE;
}

bool CDialog::OnCommand(WORD id, WORD, HWND) {
  switch (id) {
    case IDOK:
      OnOK();
      return true;
    case IDCANCEL:
      OnCancel();
      return true;
    default:
      return false;
  }
}

void CDialog::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(INT_PTR result) {
  result_ = result;
  ending_ = true;
  if (m_hWnd) ::PostMessageA(m_hWnd, WM_NULL, 0, 0);  // wakes the modal loop
}

BOOL CDialog::PreTranslateMessage(MSG* msg) { return m_hWnd && IsDialogMessageA(m_hWnd, msg); }

INT_PTR CDialog::DoModal() {
  result_ = -1;
  ending_ = false;
  // Without a parent of its own a dialog is owned by the application's main window.
  HWND owner = parent_;
  if (!owner && AfxGetApp() && IsWindow(AfxGetApp()->MainWindow())) owner = AfxGetApp()->MainWindow();
  HWND window = CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(templateId_), owner, DialogProc,
                                   reinterpret_cast<LPARAM>(this));
  if (!window) return -1;
  bool ownerDisabled = false;
  if (owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    ownerDisabled = true;
  }
  running_ = true;
  if (!ending_ && !IsWindowVisible(window)) ShowWindow(window, SW_SHOWNORMAL);
  MSG msg;
  while (!ending_) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // leave WM_QUIT to the outer loop
      break;
    }
    if (!CControl::WalkPreTranslateTree(window, &msg) && !PreTranslateMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  running_ = false;
  // Enable the owner before the dialog goes, so that activation returns to it.
  if (ownerDisabled) EnableWindow(owner, TRUE);
  if (owner && GetActiveWindow() == window) SetActiveWindow(owner);
  DestroyWindow(window);
  m_hWnd = nullptr;
  return result_;
}

}  // namespace dw
