// SPDX-License-Identifier: MIT
// A scripted stand-in for the Win32 device calls: records every call with its
// arguments and the blocks passed in, and answers from a small in-memory disk
// so that whole jobs can run against it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "WinDeviceApi.h"
#include "WinFloppyDevice.h"

namespace dw {
namespace test {

struct DeviceCall {
  std::string function;  // "CreateFileA", "DeviceIoControl", "ReadFile", "WriteFile", "GetFileSizeEx",
                         // "SetFilePointerEx", "FlushFileBuffers", "CloseHandle"
  std::string path;
  DWORD access = 0, share = 0, disposition = 0, flags = 0;
  DWORD code = 0, inSize = 0, outSize = 0;
  bool inIsOut = false;       // DeviceIoControl: one block as input and output
  bool inIsNull = false;
  Vwin32Registers regs{};     // the register block as passed in (9x)
  DiskIoRequest request{};    // the request block EBX pointed to (code 6)
  std::vector<unsigned char> params;  // the parameter block EDX pointed to (code 1), first bytes
  DWORD bytes = 0;            // ReadFile/WriteFile
  uint64_t at = 0;            // ReadFile/WriteFile: the handle's position
  LONGLONG distance = 0;      // SetFilePointerEx
  DWORD method = 0;
};

class FakeDeviceApi : public WinDeviceApi {
 public:
  explicit FakeDeviceApi(uint32_t diskBytes = 1474560, int sectorsPerTrack = 18);

  HANDLE CreateFileA(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) override;
  BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                       DWORD* returned) override;
  BOOL ReadFile(HANDLE file, void* buffer, DWORD bytes, DWORD* done) override;
  BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytes, DWORD* done) override;
  BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) override;
  BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* position, DWORD method) override;
  BOOL FlushFileBuffers(HANDLE file) override;
  BOOL CloseHandle(HANDLE handle) override;
  DWORD GetLastError() override { return lastError_; }

  std::vector<DeviceCall> calls;
  std::vector<unsigned char> disk;
  int sectorsPerTrack;

  // Failures to inject.
  bool failOpen = false;
  bool failControl = false;         // DeviceIoControl returns FALSE ...
  DWORD controlError = ERROR_NOT_SUPPORTED;  // ... with this last error (Wine's answer)
  bool failSize = false;            // GetFileSizeEx returns FALSE (ERROR_INVALID_FUNCTION)
  bool failSeek = false;            // SetFilePointerEx returns FALSE (ERROR_INVALID_FUNCTION)
  bool carry = false;               // the DOS service sets the carry flag ...
  DWORD carryEax = 0;               // ... with this EAX
  DWORD failTransferAt = 0;         // 1-based number of the code-6 request that sets the carry ...
  DWORD transferEax = 0;            // ... with this EAX
  DWORD failNtErrorAt = 0;          // 1-based number of the ReadFile/WriteFile that fails
  DWORD ntError = 0;                // its last-error code
  DWORD shortTransferAt = 0;        // 1-based number of the ReadFile/WriteFile that succeeds moving half the bytes
  bool failFlush = false;           // FlushFileBuffers returns FALSE ...
  DWORD flushError = ERROR_WRITE_FAULT;  // ... with this last error
  // NT: a ReadFile or WriteFile over one of these sectors fails with
  // badSectorError and, as on Wine and Windows, leaves the position as it was.
  std::set<uint32_t> badSectors;
  DWORD badSectorError = ERROR_CRC;
  // 9x: a code-6 request over one of them sets the carry with this EAX.
  DWORD badSectorEax = 0x0408;

  int openHandles = 0;
  uint64_t ntPosition = 0;          // the NT handle's own position

 private:
  bool CoversBadSector(uint64_t offset, DWORD bytes) const;

  DWORD lastError_ = 0;
  DWORD ntTransfers_ = 0;
  DWORD transfers_ = 0;
};

}  // namespace test
}  // namespace dw
