// SPDX-License-Identifier: MIT
// A window handle with the few operations the dialogs use. It does not own
// the window: dialogs destroy theirs when their modal run ends.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

namespace dw {

class CWnd {
 public:
  CWnd() = default;
  explicit CWnd(HWND window) : m_hWnd(window) {}
  virtual ~CWnd() = default;

  HWND GetSafeHwnd() const { return m_hWnd; }
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  void SetItemText(int id, const std::string& text) const { ::SetDlgItemTextA(m_hWnd, id, text.c_str()); }
  std::string ItemText(int id) const { return WindowText(GetDlgItem(id)); }
  void SetText(const std::string& text) const { ::SetWindowTextA(m_hWnd, text.c_str()); }
  std::string Text() const { return WindowText(m_hWnd); }
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
  }
  BOOL Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
  }

  static std::string WindowText(HWND window);

  HWND m_hWnd = nullptr;
};

// A control of a dialog, bound to it by ID once the dialog exists. Attach
// only names the window; SubclassDlgItem also routes the control's messages
// through the object:
//   every message             -> WindowProc (true: handled, else the control's own procedure)
//   WM_CTLCOLOR* of the parent -> OnReflectedMessage (the dialogs reflect them)
//   queued messages           -> PreTranslateMessage (the modal loops walk the
//                                 subclassed windows from the target up)
class CControl : public CWnd {
 public:
  ~CControl() override { UnsubclassWindow(); }
  void Attach(HWND dialog, int id) { m_hWnd = ::GetDlgItem(dialog, id); }

  bool SubclassDlgItem(HWND dialog, int id) { return SubclassWindow(::GetDlgItem(dialog, id)); }
  // PreSubclassWindow runs with m_hWnd set, before the first routed message.
  bool SubclassWindow(HWND window);
  void UnsubclassWindow();

  virtual void PreSubclassWindow() {}
  virtual BOOL PreTranslateMessage(MSG*) { return FALSE; }
  virtual bool WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual bool OnReflectedMessage(UINT message, WPARAM wParam, LRESULT* result);
  // The control's own processing of a message.
  LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam) const;

  // The object subclassing `window`, or nullptr.
  static CControl* FromHandle(HWND window);
  // Gives the subclassed windows from msg->hwnd up to (not including) `top`
  // their PreTranslateMessage; true when one of them handled the message.
  static BOOL WalkPreTranslateTree(HWND top, MSG* msg);
  // The parent's WM_CTLCOLOR* handling: reflected to the control named by lParam.
  static bool ReflectCtlColor(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

 private:
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  WNDPROC superProc_ = nullptr;
};

class CStatic : public CControl {};

class CProgressCtrl : public CControl {
 public:
  void SetRange(int lower, int upper) const { Send(PBM_SETRANGE32, lower, upper); }
  void SetStep(int step) const { Send(PBM_SETSTEP, step); }
  void SetPos(int pos) const { Send(PBM_SETPOS, pos); }
  int GetPos() const { return static_cast<int>(Send(PBM_GETPOS)); }
};

class CToolTipCtrl : public CWnd {
 public:
  ~CToolTipCtrl() override { DestroyWindow(); }
  // Creates the tooltip window for `owner`; false when it cannot.
  bool Create(HWND owner);
  void DestroyWindow();
  void Activate(bool active) const { Send(TTM_ACTIVATE, active ? TRUE : FALSE); }
  void SetMaxTipWidth(int width) const { Send(TTM_SETMAXTIPWIDTH, 0, width); }
  void SetDelayTime(DWORD which, int ms) const { Send(TTM_SETDELAYTIME, which, MAKELPARAM(ms, 0)); }
  // A tool for the child window `tool` of the owner, with `text`.
  bool AddTool(HWND tool, const std::string& text) const;
  // A tool `id` for the rectangle `rect` of the owner's client area.
  bool AddTool(UINT id, const RECT& rect, const std::string& text) const;
  void UpdateTipText(UINT id, const std::string& text) const;
  void SetToolRect(UINT id, const RECT& rect) const;
  std::string GetToolText(UINT id) const;
  void RelayEvent(MSG* msg) const { Send(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
  int GetToolCount() const { return static_cast<int>(Send(TTM_GETTOOLCOUNT)); }
  // The text of the tool for `tool`, empty when it has none.
  std::string GetToolText(HWND tool) const;

 private:
  HWND owner_ = nullptr;
};

}  // namespace dw
