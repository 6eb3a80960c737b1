// SPDX-License-Identifier: MIT
// Property sheets and their pages on the system's property-sheet control.
//
// A page is a dialog template with its own dialog procedure, routed like
// CDialog: WindowProc is the table (WM_INITDIALOG -> OnInitDialog,
// WM_NOTIFY PSN_APPLY -> OnOK, PSN_RESET -> OnCancel). The sheet window is
// made by the control; it is subclassed once it exists so that the sheet's
// WindowProc sees its messages, and OnInitDialog runs at that point. DoModal
// runs the sheet's own loop with PreTranslateMessage, like CDialog.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <string>
#include <vector>

#include "Dialog.h"
#include "Wnd.h"

namespace dw {

class CPropertySheet;

class CPropertyPage : public CWnd {
 public:
  explicit CPropertyPage(UINT templateId);
  ~CPropertyPage() override = default;
  CPropertyPage(const CPropertyPage&) = delete;
  CPropertyPage& operator=(const CPropertyPage&) = delete;

  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual bool WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // False when a field refused its control's content.
  bool UpdateData(bool saveAndValidate);
  virtual void DoDataExchange(CDataExchange* dx);
  // Exchanges the data into the controls.
  virtual BOOL OnInitDialog();
  // The sheet's OK or Apply, after the controls were exchanged into the data.
  virtual void OnOK();
  virtual void OnCancel();

  UINT TemplateId() const { return templateId_; }
  CPropertySheet* Sheet() const { return sheet_; }

  // Added to the page's PROPSHEETPAGE flags (PSP_HASHELP, ...).
  DWORD pageFlags = 0;

 private:
  friend class CPropertySheet;
  static INT_PTR CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  UINT templateId_;
  CPropertySheet* sheet_ = nullptr;
};

class CPropertySheet : public CWnd {
 public:
  CPropertySheet(const std::string& caption, HWND parent, UINT selectPage = 0);
  ~CPropertySheet() override;
  CPropertySheet(const CPropertySheet&) = delete;
  CPropertySheet& operator=(const CPropertySheet&) = delete;

  void AddPage(CPropertyPage* page);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CPropertyPage* GetPage(int index) const { return pages_[static_cast<size_t>(index)]; }
  int GetActiveIndex() const;
  void SetActivePage(int index) const;

  // IDOK when a page was applied (OK), else IDCANCEL; -1 when the sheet
  // cannot be created.
  virtual INT_PTR DoModal();
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Every message of the sheet window before the control's own processing:
  // true with *result when handled here.
  virtual bool WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL OnInitDialog();

  const std::string& Caption() const { return caption_; }

  // Added to the sheet's PROPSHEETHEADER flags (PSH_NOAPPLYNOW, PSH_HASHELP,
  // ...); the sheet itself needs only its modeless run and its callback.
  DWORD headerFlags = 0;

 private:
  friend class CPropertyPage;
  static int CALLBACK SheetCallback(HWND window, UINT message, LPARAM lParam);
  static LRESULT CALLBACK SheetWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Attach(HWND window);

  std::string caption_;
  HWND parent_;
  UINT selectPage_;
  std::vector<CPropertyPage*> pages_;
  WNDPROC superProc_ = nullptr;
  bool applied_ = false;
};

}  // namespace dw
