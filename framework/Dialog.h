// Modal dialogs made from dialog templates.
//
// One static dialog procedure stores the object at WM_INITDIALOG and hands
// every message to the virtual WindowProc. CDialog::WindowProc is the one
// table of the messages the base handles:
//   WM_INITDIALOG -> OnInitDialog
//   WM_COMMAND    -> OnCommand (IDOK -> OnOK, IDCANCEL -> OnCancel)
// A derived dialog overrides WindowProc with a switch of its own messages and
// passes the rest to its base. DoModal runs the dialog's own message loop so
// that PreTranslateMessage sees every message before it is dispatched.
#pragma once

#include <windows.h>

#include "Wnd.h"

namespace dw {

class CDialog : public CWnd {
 public:
  CDialog(UINT templateId, HWND parent);
  ~CDialog() override;
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // Creates the dialog, disables the owner, runs the modal loop until
  // EndDialog, destroys the window. The result given to EndDialog, or -1
  // when the dialog cannot be created.
  virtual INT_PTR DoModal();
  // Ends the modal run with `result` (on the window thread).
  void EndDialog(INT_PTR result);
  bool IsModalRunning() const { return running_; }

  // True when the message was handled (and translated) here.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Every message of the dialog; true with *result when handled, false to
  // leave it to the dialog manager.
  virtual bool WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL OnInitDialog();
  virtual bool OnCommand(WORD id, WORD code, HWND control);
  virtual void OnOK();
  virtual void OnCancel();

  UINT TemplateId() const { return templateId_; }
  HWND Parent() const { return parent_; }

  static CDialog* FromHandle(HWND window);

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  UINT templateId_;
  HWND parent_;
  INT_PTR result_ = -1;
  bool running_ = false;
  bool ending_ = false;
};

}  // namespace dw
