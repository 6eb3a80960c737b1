// SPDX-License-Identifier: MIT
// The Win32 calls of the two floppy device paths, behind one small interface
// so that tests can record the call sequences and answer them; the program
// uses SystemDeviceApi(), which calls the system.
#pragma once

#include <windows.h>

namespace dw {

class WinDeviceApi {
 public:
  virtual ~WinDeviceApi() = default;
  virtual HANDLE CreateFileA(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) = 0;
  virtual BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                               DWORD* returned) = 0;
  virtual BOOL ReadFile(HANDLE file, void* buffer, DWORD bytes, DWORD* done) = 0;
  virtual BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytes, DWORD* done) = 0;
  // The medium's size for devices without a geometry request, and the
  // position of every transfer. Both exist from Windows 2000 on; the system
  // calls are looked up at run time so the program still loads on Windows 9x
  // and NT 4, where SetFilePointer does the positioning.
  virtual BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) = 0;
  virtual BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* position, DWORD method) = 0;
  // Puts what was written through the handle on the medium.
  virtual BOOL FlushFileBuffers(HANDLE file) = 0;
  virtual BOOL CloseHandle(HANDLE handle) = 0;
  virtual DWORD GetLastError() = 0;
};

WinDeviceApi& SystemDeviceApi();

}  // namespace dw
