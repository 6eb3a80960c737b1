// SPDX-License-Identifier: MIT
// Modal dialogs made from dialog templates.
//
// One static dialog procedure stores the object at WM_INITDIALOG and hands
// every message to the virtual WindowProc. CDialog::WindowProc is the one
// table of the messages the base handles:
//   WM_INITDIALOG -> OnInitDialog
//   WM_COMMAND    -> OnCommand (IDOK -> OnOK, IDCANCEL -> OnCancel)
//   WM_CTLCOLOR*  -> reflected to a subclassed control (CControl::OnReflectedMessage)
// A derived dialog overrides WindowProc with a switch of its own messages and
// passes the rest to its base. DoModal runs the dialog's own message loop so
// that PreTranslateMessage sees every message before it is dispatched (first
// the subclassed controls' from the target window up, then the dialog's).
#pragma once

#include <windows.h>

#include "Wnd.h"

namespace dw {

// Dialog data exchange: the controls of `dialog` to their fields (initialisation)
// or back (saveAndValidate, before OK is handled).
struct CDataExchange {
  HWND dialog;
  bool saveAndValidate;
  bool failed = false;  // a field refused what its control holds
};
// A check box and its 0/1 field.
void DDX_Check(CDataExchange* dx, int id, int& value);
// An edit control and its whole-number field (not negative); text that is no
// number leaves the field as it was.
void DDX_Text(CDataExchange* dx, int id, int& value);
// An edit control and its whole-number field from `min` to `max`. On the
// way back, false when the control's text is anything else (a sign, a
// blank, a number out of range, pasted text): the field stays as it was.
bool DDX_Text(CDataExchange* dx, int id, int& value, int min, int max);
// Marks the exchange failed, so the dialog stays open, and puts the focus
// on control `id` with its text selected.
void DDX_Fail(CDataExchange* dx, int id);
// Binds a control object to the dialog's control `id` (subclassing it) once.
void DDX_Control(CDataExchange* dx, int id, CControl& control);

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
  // Calls DoDataExchange with the direction; false when a field refused its
  // control's content.
  bool UpdateData(bool saveAndValidate);
  virtual void DoDataExchange(CDataExchange* dx);
  // Exchanges the data into the controls.
  virtual BOOL OnInitDialog();
  virtual bool OnCommand(WORD id, WORD code, HWND control);
  // Exchanges the controls into the data, then ends with IDOK.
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
