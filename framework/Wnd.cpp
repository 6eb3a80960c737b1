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

TOOLINFOA ToolInfo(HWND owner, HWND tool) {
  TOOLINFOA info;
  ZeroMemory(&info, sizeof info);
  info.cbSize = TTTOOLINFOA_V2_SIZE;
  info.uFlags = TTF_IDISHWND;
  info.hwnd = owner;
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  return info;
}

}  // namespace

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

std::string CToolTipCtrl::GetToolText(HWND tool) const {
  // TTM_GETTEXT has no size argument; tooltip texts are far below this.
  std::vector<char> buffer(4096, '\0');
  TOOLINFOA info = ToolInfo(owner_, tool);
  info.lpszText = buffer.data();
  Send(TTM_GETTEXTA, buffer.size(), reinterpret_cast<LPARAM>(&info));
  return std::string(buffer.data());
}

}  // namespace dw
