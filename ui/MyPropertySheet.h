// SPDX-License-Identifier: MIT
// The property sheet and page bases of diskwright's settings: the tooltips
// and the fade effect of CMyDialog (MyDialog.h) for sheets and their pages.
//
// Messages handled here (then passed on to the framework's tables):
//   CMyPropertyPage::OnInitDialog         tooltips
//   CMyPropertyPage::PreTranslateMessage  mouse messages relayed to the tooltips
//   CMyPropertySheet::WindowProc          every message -> CFadeEffect::OnWindowMessage
//   CMyPropertySheet::PreTranslateMessage handed to the active page
#pragma once

#include "FadeEffect.h"
#include "MyDialog.h"
#include "PropertySheet.h"
#include "Wnd.h"

namespace dw {

class CMyPropertyPage : public CPropertyPage {
 public:
  explicit CMyPropertyPage(UINT templateId);
  ~CMyPropertyPage() override;

  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;

  CToolTipCtrl& ToolTips() { return toolTips_; }

 protected:
  CToolTipCtrl toolTips_;
  int toolTipsEnabled_ = 1;
};

class CMyPropertySheet : public CPropertySheet {
 public:
  CMyPropertySheet(const std::string& caption, HWND parent, UINT selectPage = 0);

  // The sheet hands messages to the active page's PreTranslateMessage (tooltips).
  BOOL PreTranslateMessage(MSG* msg) override;
  bool WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnInitDialog() override;

  CFadeEffect& Fade() { return fade_; }
  void SetActivateAllPages(bool on) { activateAllPages_ = on ? 1 : 0; }

 protected:
  CFadeEffect fade_;
  int activateAllPages_ = 0;
};

}  // namespace dw
