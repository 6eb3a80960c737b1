// SPDX-License-Identifier: MIT
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "Wnd.h"

namespace dw {

std::string CWnd::WindowText(HWND window) {
  if (!window) return std::string();
  int length = GetWindowTextLengthA(window);
  std::vector<char> buffer(static_cast<size_t>(length) + 2);
  int n = GetWindowTextA(window, buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

namespace {

TOOLINFOA ToolInfo(HWND owner, UINT_PTR id, UINT flags) {
  TOOLINFOA info;
  ZeroMemory(&info, sizeof info);
  info.cbSize = TTTOOLINFOA_V2_SIZE;
  info.uFlags = flags;
  info.hwnd = owner;
  info.uId = id;
  return info;
}

TOOLINFOA ToolInfo(HWND owner, HWND tool) { return ToolInfo(owner, reinterpret_cast<UINT_PTR>(tool), TTF_IDISHWND); }

std::string ToolText(const CToolTipCtrl& tips, TOOLINFOA info) {
  // TTM_GETTEXT has no size argument; tooltip texts are far below this.
  std::vector<char> buffer(4096, '\0');
  info.lpszText = buffer.data();
  tips.Send(TTM_GETTEXTA, buffer.size(), reinterpret_cast<LPARAM>(&info));
  return std::string(buffer.data());
}

const char* kControlProperty = "dw.CControl";

}  // namespace

// ---- subclassed controls ------------------------------------------------------

bool CControl::SubclassWindow(HWND window) {
  if (!window || FromHandle(window)) return false;
  m_hWnd = window;
  PreSubclassWindow();
  SetPropA(window, kControlProperty, this);
  superProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
  return true;
}

void CControl::UnsubclassWindow() {
  if (!superProc_ || !m_hWnd) return;
  SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(superProc_));
  RemovePropA(m_hWnd, kControlProperty);
  superProc_ = nullptr;
  m_hWnd = nullptr;
}

CControl* CControl::FromHandle(HWND window) {
  return window ? static_cast<CControl*>(GetPropA(window, kControlProperty)) : nullptr;
}

bool CControl::WindowProc(UINT, WPARAM, LPARAM, LRESULT*) { return false; }

bool CControl::OnReflectedMessage(UINT, WPARAM, LRESULT*) { return false; }

LRESULT CControl::Default(UINT message, WPARAM wParam, LPARAM lParam) const {
  return superProc_ ? CallWindowProcA(superProc_, m_hWnd, message, wParam, lParam)
                    : DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CALLBACK CControl::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CControl* control = FromHandle(window);
  if (!control) return DefWindowProcA(window, message, wParam, lParam);
  LRESULT result = 0;
  if (message != WM_NCDESTROY && control->WindowProc(message, wParam, lParam, &result)) return result;
  WNDPROC super = control->superProc_;
  if (message == WM_NCDESTROY) control->UnsubclassWindow();
  return CallWindowProcA(super, window, message, wParam, lParam);
}

BOOL CControl::WalkPreTranslateTree(HWND top, MSG* msg) {
  for (HWND window = msg->hwnd; window && window != top; window = GetParent(window)) {
    CControl* control = FromHandle(window);
    if (control && control->PreTranslateMessage(msg)) return TRUE;
  }
  return FALSE;
}

bool CControl::ReflectCtlColor(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message < WM_CTLCOLORMSGBOX || message > WM_CTLCOLORSTATIC) return false;
  CControl* control = FromHandle(reinterpret_cast<HWND>(lParam));
  return control && control->OnReflectedMessage(message, wParam, result);
}

// ---- tooltips -------------------------------------------------------------------

bool CToolTipCtrl::Create(HWND owner) {
  DestroyWindow();
  owner_ = owner;
  m_hWnd = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, GetModuleHandleA(nullptr),
                           nullptr);
  return m_hWnd != nullptr;
}

void CToolTipCtrl::DestroyWindow() {
  if (m_hWnd) ::DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
}

bool CToolTipCtrl::AddTool(HWND tool, const std::string& text) const {
  TOOLINFOA info = ToolInfo(owner_, tool);
  info.lpszText = const_cast<char*>(text.c_str());  // copied by the control
  return Send(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

bool CToolTipCtrl::AddTool(UINT id, const RECT& rect, const std::string& text) const {
  TOOLINFOA info = ToolInfo(owner_, id, 0);
  info.rect = rect;
  info.lpszText = const_cast<char*>(text.c_str());
  return Send(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

void CToolTipCtrl::UpdateTipText(UINT id, const std::string& text) const {
  TOOLINFOA info = ToolInfo(owner_, id, 0);
  info.lpszText = const_cast<char*>(text.c_str());
  Send(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::SetToolRect(UINT id, const RECT& rect) const {
  TOOLINFOA info = ToolInfo(owner_, id, 0);
  info.rect = rect;
  Send(TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&info));
}

std::string CToolTipCtrl::GetToolText(HWND tool) const { return ToolText(*this, ToolInfo(owner_, tool)); }

std::string CToolTipCtrl::GetToolText(UINT id) const { return ToolText(*this, ToolInfo(owner_, id, 0)); }

}  // namespace dw
