// SPDX-License-Identifier: MIT
// The Open Image File and Save Image File dialogs of the main window. The
// Open dialog carries a panel below the system's controls that shows the
// description in the trailer of the selected file.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <string>

namespace dw {

constexpr DWORD kFileBufferSize = 260;

// 88 bytes (the whole record) on Windows 2000 and later and on Windows Me,
// else the 76 bytes older systems know.
DWORD ImageDialogStructSize();

// The filter lists: zero-terminated description and pattern pairs and a final zero.
extern const char kOpenImageFilter[];
extern const size_t kOpenImageFilterSize;
extern const char kSaveImageFilter[];
extern const size_t kSaveImageFilterSize;

// The records, zeroed and filled; `buffer` holds kFileBufferSize bytes.
void BuildOpenImageRecord(OPENFILENAMEA* record, HWND owner, char* buffer);
void BuildSaveImageRecord(OPENFILENAMEA* record, HWND owner, int filterIndex, char* buffer);

// Run the dialogs; false (and *path untouched) when the user cancelled.
bool RunOpenImageDialog(HWND owner, std::string* path);
bool RunSaveImageDialog(HWND owner, int filterIndex, std::string* path);

// Hook of the Open dialog's panel: sizes the description field with the
// dialog and shows the selected file's description. Always 0.
UINT_PTR CALLBACK ImageDialogHook(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace dw
