// SPDX-License-Identifier: MIT
#include "ImageFileDialogs.h"

#include <algorithm>
#include <cstring>

#include "DescriptionTrailer.h"
#include "MessageBoxSink.h"
#include "WinApp.h"
#include "WinPlatformFlags.h"
#include "resource.h"

namespace dw {

namespace {

// Prepares and runs the Open and Save dialogs for image files. A shared builder fills the fields
// both records need, then each adds its own filter, title and flags. The Open dialog also carries
// a panel whose hook shows the description stored in the selected image. The record size, chosen
// by Windows version, decides which panel template is used and whether the hook resizes the
// description field.
constexpr DWORD kLargeRecordSize = 88;
constexpr DWORD kSmallRecordSize = 76;  // without pvReserved, dwReserved and FlagsEx
constexpr int kMinDescriptionWidth = 246;
constexpr int kPanelMargin = 317;

// The caller's buffer must hold kFileBufferSize characters and outlive the dialog. It starts empty
// because the dialog takes its content as the initial file name.
void BuildRecord(OPENFILENAMEA* record, HWND owner, char* buffer) {
  ZeroMemory(record, sizeof *record);
  buffer[0] = '\0';
  record->lStructSize = ImageDialogStructSize();
  record->hwndOwner = owner;
  record->hInstance = AfxGetResourceHandle();
  record->lpstrFile = buffer;
  record->nMaxFile = kFileBufferSize;
  record->lpstrDefExt = "imz";
}

// The description field follows the panel's width (never below 246 pixels).
void SizeDescriptionField(HWND panel) {
  HWND field = GetDlgItem(panel, IDC_PANEL_DESCRIPTION);
  if (!field) return;
  RECT panelRect, fieldRect;
  GetWindowRect(panel, &panelRect);
  GetWindowRect(field, &fieldRect);
  // A panel 600 pixels wide gives 600 - 317 = 283; one 500 wide would give 183, so 246 is used.
  int width = std::max<int>((panelRect.right - panelRect.left) - kPanelMargin, kMinDescriptionWidth);
  SetWindowPos(field, nullptr, 0, 0, width, fieldRect.bottom - fieldRect.top, SWP_NOMOVE | SWP_NOZORDER);
}

void ShowSelectedDescription(HWND panel) {
  char path[kFileBufferSize];
  path[0] = '\0';
  LRESULT needed = SendMessageA(GetParent(panel), CDM_GETFILEPATH, kFileBufferSize, reinterpret_cast<LPARAM>(path));
  // The reply is the size needed, or negative on failure; as an unsigned value a negative one
  // becomes huge, so one comparison rejects both.
  if (static_cast<ULONG_PTR>(needed) > kFileBufferSize) return;
  std::string description;
  int sectorsPerTrack = 0;
  CMessageBoxSink sink;
  const bool shown = ReadDescriptionTrailer(path, &description, &sectorsPerTrack, sink) == TRAILER_OK;
  // Without a readable trailer the old text stays in the field, but label and field are hidden
  // below.
  if (shown) SetDlgItemTextA(panel, IDC_PANEL_DESCRIPTION, description.c_str());
  ShowWindow(GetDlgItem(panel, IDC_PANEL_LABEL), shown ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(panel, IDC_PANEL_DESCRIPTION), shown ? SW_SHOW : SW_HIDE);
}

}  // namespace

// Pairs of shown text and pattern, each ended by a null; the literal's own terminator adds the
// second null that ends the list. Use sizeof for the length, as strlen stops at the first null.
const char kOpenImageFilter[] = "Image Files (*.imz,*.img)\0*.imz; *.img\0All Files (*.*)\0*.*\0";
const size_t kOpenImageFilterSize = sizeof kOpenImageFilter;
// The order fixes the 1-based filter index: 1 is .imz, 2 is .img, 3 is .exe.
const char kSaveImageFilter[] =
    "Compressed Image File (*.imz)\0*.imz\0Uncompressed Image File (*.img)\0*.img\0"
    "Self-Extracting Image File (*.exe)\0*.exe\0";
const size_t kSaveImageFilterSize = sizeof kSaveImageFilter;

DWORD ImageDialogStructSize() {
  // Major version 5 gives 88; version 4 without the Me flag gives 76, as older systems reject the
  // longer record.
  return (g_nNtMajorVersion > 4 || g_bWindowsMe == 1) ? kLargeRecordSize : kSmallRecordSize;
}

void BuildOpenImageRecord(OPENFILENAMEA* record, HWND owner, char* buffer) {
  BuildRecord(record, owner, buffer);
  record->lpstrFilter = kOpenImageFilter;
  record->nFilterIndex = 1;
  record->lpstrTitle = "Open Image File";
  // The hook and template fields set below take effect only through their two ENABLE flags.
  record->Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_FILEMUSTEXIST | OFN_EXPLORER |
                  OFN_ENABLESIZING;
  record->lpfnHook = ImageDialogHook;
  record->lpTemplateName =
      MAKEINTRESOURCEA(record->lStructSize == kLargeRecordSize ? IDD_IMAGE_PANEL_PLACES : IDD_IMAGE_PANEL);
}

void BuildSaveImageRecord(OPENFILENAMEA* record, HWND owner, int filterIndex, char* buffer) {
  BuildRecord(record, owner, buffer);
  record->lpstrFilter = kSaveImageFilter;
  record->nFilterIndex = static_cast<DWORD>(filterIndex);
  record->lpstrTitle = "Save Image File";
  record->Flags = OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING;
}

bool RunOpenImageDialog(HWND owner, std::string* path) {
  OPENFILENAMEA record;
  char buffer[kFileBufferSize];
  BuildOpenImageRecord(&record, owner, buffer);
  // False covers both cancelling and a dialog error; the caller's path is then unchanged.
  if (!GetOpenFileNameA(&record)) return false;
  *path = buffer;
  return true;
}

bool RunSaveImageDialog(HWND owner, int filterIndex, std::string* path) {
  OPENFILENAMEA record;
  char buffer[kFileBufferSize];
  BuildSaveImageRecord(&record, owner, filterIndex, buffer);
  if (!GetSaveFileNameA(&record)) return false;
  *path = buffer;
  return true;
}

UINT_PTR CALLBACK ImageDialogHook(HWND panel, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      if (ImageDialogStructSize() == kLargeRecordSize) SizeDescriptionField(panel);
      break;
    case WM_NOTIFY:
      if (reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(CDN_SELCHANGE))
        ShowSelectedDescription(panel);
      break;
    default:
      break;
  }
  // Zero lets the dialog carry on with its default handling of the message.
  return 0;
}

}  // namespace dw
