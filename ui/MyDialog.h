// SPDX-License-Identifier: MIT
// The base class of every dialog of both programs (the property sheet and its
// pages: MyPropertySheet.h): tooltips for controls whose ID has a text in the
// string table, and the window fade effect.
//
// Messages handled here (then passed on to the framework's tables):
//   CMyDialog::WindowProc        every message -> CFadeEffect::OnWindowMessage
//   CMyDialog::OnInitDialog      fade, position offset, tooltips
//   CMyDialog::PreTranslateMessage  mouse messages relayed to the tooltips
#pragma once

#include "Dialog.h"
#include "FadeEffect.h"
#include "Wnd.h"

namespace dw {

// Fade parameters every window uses.
constexpr int kFadeLowest = 128;
constexpr int kFadeFull = 255;
constexpr DWORD kFadeInterval = 10;

// Tooltip settings and one tool per direct child of `window` whose control ID
// loads a string.
void AddToolTips(HWND window, CToolTipCtrl& tips);
// Relays a mouse message to `tips`, named after the direct child of `window`
// that contains it.
void RelayToolTipMessage(HWND window, const CToolTipCtrl& tips, const MSG* msg);

class CMyDialog : public CDialog {
 public:
  CMyDialog(UINT templateId, HWND parent);
  ~CMyDialog() override;

  BOOL PreTranslateMessage(MSG* msg) override;
  bool WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnInitDialog() override;

  // For the owner of an existing window: attach the fade if the window is not
  // layered yet; remove the layered style and keep every other one.
  void EnableWindowFx();
  void DisableWindowFx();

  CToolTipCtrl& ToolTips() { return toolTips_; }
  CFadeEffect& Fade() { return fade_; }

 protected:
  CToolTipCtrl toolTips_;
  CFadeEffect fade_;
  int toolTipsEnabled_ = 1;
  int horizontalOffset_ = 0;
  int verticalOffset_ = 0;
};

}  // namespace dw
