// SPDX-License-Identifier: MIT
#include "MyPropertySheet.h"

namespace dw {

// ---- CMyPropertyPage ------------------------------------------------------

CMyPropertyPage::CMyPropertyPage(UINT templateId) : CPropertyPage(templateId) {}

CMyPropertyPage::~CMyPropertyPage() { toolTips_.DestroyWindow(); }

BOOL CMyPropertyPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  if (toolTips_.Create(m_hWnd)) {
    toolTips_.Activate(true);
    AddToolTips(m_hWnd, toolTips_);
  }
  return TRUE;
}

BOOL CMyPropertyPage::PreTranslateMessage(MSG* msg) {
  if (toolTips_.GetSafeHwnd()) {
    toolTips_.Activate(toolTipsEnabled_ != 0);
    RelayToolTipMessage(m_hWnd, toolTips_, msg);
  }
  return CPropertyPage::PreTranslateMessage(msg);
}

// ---- CMyPropertySheet -----------------------------------------------------

CMyPropertySheet::CMyPropertySheet(const std::string& caption, HWND parent, UINT selectPage)
    : CPropertySheet(caption, parent, selectPage) {}

BOOL CMyPropertySheet::PreTranslateMessage(MSG* msg) {
  int active = GetActiveIndex();
  if (active >= 0) GetPage(active)->PreTranslateMessage(msg);
  return CPropertySheet::PreTranslateMessage(msg);
}

bool CMyPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  fade_.OnWindowMessage(m_hWnd, message, wParam);
  return CPropertySheet::WindowProc(message, wParam, lParam, result);
}

BOOL CMyPropertySheet::OnInitDialog() {
  BOOL result = CPropertySheet::OnInitDialog();
  fade_.Attach(m_hWnd, kFadeLowest, kFadeFull, kFadeInterval);
  if (activateAllPages_) {
    int before = GetActiveIndex();
    for (int i = 0; i < GetPageCount(); ++i) SetActivePage(i);
    if (before >= 0) SetActivePage(before);
  }
  return result;
}

}  // namespace dw
