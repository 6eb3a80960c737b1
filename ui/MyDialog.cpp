// SPDX-License-Identifier: MIT
#include "MyDialog.h"

#include "WinApp.h"

namespace dw {

void AddToolTips(HWND window, CToolTipCtrl& tips) {
  tips.SetMaxTipWidth(300);
  tips.SetDelayTime(TTDT_INITIAL, 0);
  tips.SetDelayTime(TTDT_AUTOPOP, 30000);
  tips.SetDelayTime(TTDT_RESHOW, 0);
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    std::string text;
    if (LoadResString(static_cast<UINT>(GetDlgCtrlID(child)), &text)) tips.AddTool(child, text);
  }
}

void RelayToolTipMessage(HWND window, const CToolTipCtrl& tips, const MSG* msg) {
  if (!tips.GetSafeHwnd() || msg->message < WM_MOUSEFIRST || msg->message > 0x209) return;
  MSG copy = *msg;
  while (copy.hwnd && GetParent(copy.hwnd) != window) copy.hwnd = GetParent(copy.hwnd);
  if (copy.hwnd) tips.RelayEvent(&copy);
}

// ---- CMyDialog ------------------------------------------------------------

CMyDialog::CMyDialog(UINT templateId, HWND parent) : CDialog(templateId, parent) {}

CMyDialog::~CMyDialog() { toolTips_.DestroyWindow(); }

BOOL CMyDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  fade_.Attach(m_hWnd, kFadeLowest, kFadeFull, kFadeInterval);
  if (GetParent(m_hWnd)) {
    RECT r;
    GetWindowRect(m_hWnd, &r);
    SetWindowPos(m_hWnd, nullptr, r.left + horizontalOffset_, r.top + verticalOffset_, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (toolTips_.Create(m_hWnd)) {
    toolTips_.Activate(true);
    AddToolTips(m_hWnd, toolTips_);
  }
  return TRUE;
}

BOOL CMyDialog::PreTranslateMessage(MSG* msg) {
  if (toolTips_.GetSafeHwnd()) {
    toolTips_.Activate(toolTipsEnabled_ != 0);
    RelayToolTipMessage(m_hWnd, toolTips_, msg);
  }
  return CDialog::PreTranslateMessage(msg);
}

bool CMyDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  fade_.OnWindowMessage(m_hWnd, message, wParam);
  return CDialog::WindowProc(message, wParam, lParam, result);
}

void CMyDialog::EnableWindowFx() {
  if (GetWindowLongA(m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED) return;
  fade_.Attach(m_hWnd, kFadeLowest, kFadeFull, kFadeInterval);
}

void CMyDialog::DisableWindowFx() {
  LONG style = GetWindowLongA(m_hWnd, GWL_EXSTYLE);
  if (!(style & WS_EX_LAYERED)) return;
  SetWindowLongA(m_hWnd, GWL_EXSTYLE, style & ~WS_EX_LAYERED);
}

}  // namespace dw
