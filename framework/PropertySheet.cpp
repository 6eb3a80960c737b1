// SPDX-License-Identifier: MIT
#include "PropertySheet.h"

#include "WinApp.h"

namespace dw {

namespace {

// The sheet being created on this thread: the control's callback has no
// parameter of its own.
thread_local CPropertySheet* t_creatingSheet = nullptr;

const char* kSheetProperty = "dw.CPropertySheet";

}  // namespace

// ---- page -----------------------------------------------------------------

CPropertyPage::CPropertyPage(UINT templateId) : templateId_(templateId) {}

INT_PTR CALLBACK CPropertyPage::PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* info = reinterpret_cast<PROPSHEETPAGEA*>(lParam);
    SetWindowLongPtrA(window, DWLP_USER, info->lParam);
    reinterpret_cast<CPropertyPage*>(info->lParam)->m_hWnd = window;
  }
  auto* page = reinterpret_cast<CPropertyPage*>(GetWindowLongPtrA(window, DWLP_USER));
  if (!page) return FALSE;
  LRESULT result = 0;
  if (!page->WindowProc(message, wParam, lParam, &result)) return FALSE;
  if (message == WM_INITDIALOG) return static_cast<INT_PTR>(result);
  SetWindowLongPtrA(window, DWLP_MSGRESULT, result);
  return TRUE;
}

bool CPropertyPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_INITDIALOG:
      *result = OnInitDialog();
      return true;
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      // The sheet asks the page before OK (and before another page is
      // shown): a field that refuses its control's content keeps it open.
      if (header->code == static_cast<UINT>(PSN_KILLACTIVE)) {
        *result = UpdateData(true) ? FALSE : TRUE;
        return true;
      }
      if (header->code == static_cast<UINT>(PSN_APPLY)) {
        if (!UpdateData(true)) {
          *result = PSNRET_INVALID_NOCHANGEPAGE;
          return true;
        }
        OnOK();
        if (sheet_) sheet_->applied_ = true;
        *result = PSNRET_NOERROR;
        return true;
      }
      if (header->code == static_cast<UINT>(PSN_RESET)) {
        OnCancel();
        *result = 0;
        return true;
      }
      return false;
    }
    default:
      return CControl::ReflectCtlColor(message, wParam, lParam, result);
  }
}

bool CPropertyPage::UpdateData(bool saveAndValidate) {
  CDataExchange dx{m_hWnd, saveAndValidate};
  DoDataExchange(&dx);
  return !dx.failed;
}

void CPropertyPage::DoDataExchange(CDataExchange*) {}

BOOL CPropertyPage::OnInitDialog() {
  UpdateData(false);
  return TRUE;
}
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}
BOOL CPropertyPage::PreTranslateMessage(MSG*) { return FALSE; }

// ---- sheet ----------------------------------------------------------------

CPropertySheet::CPropertySheet(const std::string& caption, HWND parent, UINT selectPage)
    : caption_(caption), parent_(parent), selectPage_(selectPage) {}

CPropertySheet::~CPropertySheet() {
  if (m_hWnd) DestroyWindow(m_hWnd);
}

void CPropertySheet::AddPage(CPropertyPage* page) {
  page->sheet_ = this;
  pages_.push_back(page);
}

int CPropertySheet::GetActiveIndex() const {
  HWND current = PropSheet_GetCurrentPageHwnd(m_hWnd);
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i]->m_hWnd && pages_[i]->m_hWnd == current) return static_cast<int>(i);
  return -1;
}

void CPropertySheet::SetActivePage(int index) const { PropSheet_SetCurSel(m_hWnd, nullptr, index); }

int CALLBACK CPropertySheet::SheetCallback(HWND window, UINT message, LPARAM) {
  if (message == PSCB_INITIALIZED && t_creatingSheet) t_creatingSheet->Attach(window);
  return 0;
}

void CPropertySheet::Attach(HWND window) {
  m_hWnd = window;
  SetPropA(window, kSheetProperty, this);
  superProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SheetWndProc)));
  OnInitDialog();
}

LRESULT CALLBACK CPropertySheet::SheetWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* sheet = static_cast<CPropertySheet*>(GetPropA(window, kSheetProperty));
  if (!sheet) return DefWindowProcA(window, message, wParam, lParam);
  WNDPROC super = sheet->superProc_;
  LRESULT result = 0;
  if (sheet->WindowProc(message, wParam, lParam, &result)) return result;
  if (message == WM_NCDESTROY) {
    RemovePropA(window, kSheetProperty);
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
    sheet->m_hWnd = nullptr;
  }
  return CallWindowProcA(super, window, message, wParam, lParam);
}

bool CPropertySheet::WindowProc(UINT, WPARAM, LPARAM, LRESULT*) { return false; }

BOOL CPropertySheet::OnInitDialog() { return TRUE; }

BOOL CPropertySheet::PreTranslateMessage(MSG* msg) { return m_hWnd && PropSheet_IsDialogMessage(m_hWnd, msg); }

INT_PTR CPropertySheet::DoModal() {
  std::vector<HPROPSHEETPAGE> handles;
  for (CPropertyPage* page : pages_) {
    PROPSHEETPAGEA info;
    ZeroMemory(&info, sizeof info);
    info.dwSize = PROPSHEETPAGEA_V1_SIZE;
    info.dwFlags = page->pageFlags;
    info.hInstance = AfxGetResourceHandle();
    info.pszTemplate = MAKEINTRESOURCEA(page->TemplateId());
    info.pfnDlgProc = CPropertyPage::PageProc;
    info.lParam = reinterpret_cast<LPARAM>(page);
    HPROPSHEETPAGE handle = CreatePropertySheetPageA(&info);
    if (!handle) {
      for (HPROPSHEETPAGE h : handles) DestroyPropertySheetPage(h);
      return -1;
    }
    handles.push_back(handle);
  }
  PROPSHEETHEADERA header;
  ZeroMemory(&header, sizeof header);
  header.dwSize = PROPSHEETHEADERA_V1_SIZE;
  header.dwFlags = headerFlags | PSH_MODELESS | PSH_USECALLBACK;
  header.hwndParent = parent_;
  header.hInstance = AfxGetResourceHandle();
  header.pszCaption = caption_.c_str();
  header.nPages = static_cast<UINT>(handles.size());
  header.nStartPage = selectPage_;
  header.phpage = handles.data();
  header.pfnCallback = SheetCallback;

  applied_ = false;
  t_creatingSheet = this;
  HWND window = reinterpret_cast<HWND>(PropertySheetA(&header));
  t_creatingSheet = nullptr;
  if (!window || window == reinterpret_cast<HWND>(-1)) return -1;

  bool ownerDisabled = false;
  if (parent_ && IsWindowEnabled(parent_)) {
    EnableWindow(parent_, FALSE);
    ownerDisabled = true;
  }
  MSG msg;
  // The control clears its current page when OK or Cancel closes it.
  while (PropSheet_GetCurrentPageHwnd(window) != nullptr) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (!CControl::WalkPreTranslateTree(window, &msg) && !PreTranslateMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  if (ownerDisabled) EnableWindow(parent_, TRUE);
  if (parent_ && GetActiveWindow() == window) SetActiveWindow(parent_);
  DestroyWindow(window);
  m_hWnd = nullptr;
  return applied_ ? IDOK : IDCANCEL;
}

}  // namespace dw
