// SPDX-License-Identifier: MIT
#include "WinFloppyDevice.h"

#include <cstring>
#include <vector>

#include "FileNames.h"
#include "MediaTable.h"
#include "WinPlatformFlags.h"

namespace dw {

namespace {

using GetFileSizeExFn = BOOL(WINAPI*)(HANDLE, PLARGE_INTEGER);
using SetFilePointerExFn = BOOL(WINAPI*)(HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD);

// A kernel32 function that older systems lack, or nullptr.
template <typename Fn>
Fn Kernel32Function(const char* name) {
  HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
  if (!kernel32) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(kernel32, name)));
}

class SystemApi : public WinDeviceApi {
 public:
  HANDLE CreateFileA(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) override {
    return ::CreateFileA(path, access, share, nullptr, disposition, flags, nullptr);
  }
  BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                       DWORD* returned) override {
    return ::DeviceIoControl(device, code, in, inSize, out, outSize, returned, nullptr);
  }
  BOOL ReadFile(HANDLE file, void* buffer, DWORD bytes, DWORD* done) override {
    return ::ReadFile(file, buffer, bytes, done, nullptr);
  }
  BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytes, DWORD* done) override {
    return ::WriteFile(file, buffer, bytes, done, nullptr);
  }
  BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) override {
    static const auto fn = Kernel32Function<GetFileSizeExFn>("GetFileSizeEx");
    if (fn) return fn(file, size);
    ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  // Without SetFilePointerEx (before Windows 2000), SetFilePointer with its
  // high part does the same.
  BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* position, DWORD method) override {
    static const auto fn = Kernel32Function<SetFilePointerExFn>("SetFilePointerEx");
    if (fn) return fn(file, distance, position, method);
    LONG high = distance.HighPart;
    ::SetLastError(NO_ERROR);
    DWORD low = ::SetFilePointer(file, static_cast<LONG>(distance.LowPart), &high, method);
    if (low == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR) return FALSE;
    if (position) {
      position->LowPart = low;
      position->HighPart = high;
    }
    return TRUE;
  }
  BOOL FlushFileBuffers(HANDLE file) override { return ::FlushFileBuffers(file); }
  BOOL CloseHandle(HANDLE handle) override { return ::CloseHandle(handle); }
  DWORD GetLastError() override { return ::GetLastError(); }
};

DWORD AccessFor(DeviceAccess access) { return access == DeviceAccess::Read ? GENERIC_READ : GENERIC_WRITE; }

DWORD Address(const void* p) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

WinDeviceApi& SystemDeviceApi() {
  static SystemApi api;
  return api;
}

int DosDriveNumber(const std::string& drive) {
  if (drive.size() == 2 && FloppyDriveLetter(drive) == 'B') return 2;
  return 1;
}

// ---- Windows NT family -----------------------------------------------------

NtFloppyDevice::NtFloppyDevice(const std::string& drive, WinDeviceApi& api) : path_("\\\\.\\" + drive), api_(api) {}

NtFloppyDevice::~NtFloppyDevice() { Close(); }

void NtFloppyDevice::FillError(DeviceError* error) { FillError(error, api_.GetLastError()); }

void NtFloppyDevice::FillError(DeviceError* error, uint32_t code) {
  if (!error) return;
  error->code = code;
  error->writeProtected = code == kNtWriteProtect;
  error->noMedium = code == kNtNotReady || code == kNtNoMedia;
}

int NtFloppyDevice::Open(DeviceAccess access, DeviceError* error) {
  Close();
  handle_ = api_.CreateFileA(path_.c_str(), AccessFor(access), FILE_SHARE_READ, OPEN_EXISTING, 0);
  if (handle_ != INVALID_HANDLE_VALUE) return 0;
  FillError(error);
  return -1;
}

// The drive-geometry request, whatever it reports when it succeeds. A device
// that does not implement it (error 50 or 1) is known by its medium's size;
// the media-type requests are never used (Wine answers them with a CD-ROM).
int NtFloppyDevice::QuerySectorsPerTrack(int* sectorsPerTrack) {
  DISK_GEOMETRY geometry;
  std::memset(&geometry, 0, sizeof geometry);
  DWORD returned = 0;
  if (api_.DeviceIoControl(handle_, kIoctlDiskGetDriveGeometry, nullptr, 0, &geometry, sizeof geometry, &returned)) {
    *sectorsPerTrack = static_cast<int>(geometry.SectorsPerTrack);
    return 0;
  }
  DWORD error = api_.GetLastError();
  if (error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION) return -1;
  return SectorsPerTrackFromSize(sectorsPerTrack);
}

// Exactly the size of one media kind gives its sectors per track.
int NtFloppyDevice::SectorsPerTrackFromSize(int* sectorsPerTrack) {
  uint64_t bytes = 0;
  if (MediumSize(&bytes) != 0) return -1;
  int count = 0;
  const MediumKind* kinds = MediumKinds(&count);
  for (int i = 0; i < count; ++i) {
    if (kinds[i].bytes != bytes) continue;
    *sectorsPerTrack = kinds[i].sectorsPerTrack;
    return 0;
  }
  return -1;
}

// GetFileSizeEx, else the end found by SetFilePointerEx; the handle is then
// put back at the start, where the transfers begin.
int NtFloppyDevice::MediumSize(uint64_t* bytes) {
  LARGE_INTEGER size;
  size.QuadPart = 0;
  if (api_.GetFileSizeEx(handle_, &size)) {
    *bytes = static_cast<uint64_t>(size.QuadPart);
    return 0;
  }
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  if (!api_.SetFilePointerEx(handle_, zero, &size, FILE_END)) return -1;
  if (!api_.SetFilePointerEx(handle_, zero, nullptr, FILE_BEGIN)) return -1;
  *bytes = static_cast<uint64_t>(size.QuadPart);
  return 0;
}

// Every transfer first sets the handle to its own position, so a failed
// sector neither stalls the next transfer on it nor shifts later sectors.
int NtFloppyDevice::Seek(uint64_t position, DeviceError* error) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(position);
  if (api_.SetFilePointerEx(handle_, distance, nullptr, FILE_BEGIN)) return 0;
  FillError(error);
  return -1;
}

// A read that succeeds with fewer bytes than asked (at the medium's end, or
// a device that stops short) leaves the rest of the buffer as it was: it has
// failed, or the previous chunk's bytes would pass for these sectors.
int NtFloppyDevice::ReadChunk(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) {
  if (Seek(position, error) != 0) return -1;
  DWORD done = 0;
  if (!api_.ReadFile(handle_, buffer, bytes, &done)) {
    FillError(error);
    return -1;
  }
  if (done == bytes) return 0;
  FillError(error, kNtShortRead);
  return -1;
}

int NtFloppyDevice::ReadFromMedium(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) {
  return ReadChunk(position, buffer, bytes, error);
}

int NtFloppyDevice::WriteChunk(uint64_t position, const void* buffer, uint32_t bytes, DeviceError* error) {
  if (Seek(position, error) != 0) return -1;
  DWORD done = 0;
  wrote_ = true;
  if (!api_.WriteFile(handle_, buffer, bytes, &done)) {
    FillError(error);
    return -1;
  }
  if (done == bytes) return 0;
  FillError(error, kNtShortWrite);
  return -1;
}

// The end of a write: everything written must reach the medium. A flush
// that fails fails the write, with or without the verify after it.
int NtFloppyDevice::Finish(DeviceError* error) {
  if (handle_ == INVALID_HANDLE_VALUE) return 0;
  const bool flushed = !wrote_ || api_.FlushFileBuffers(handle_);
  if (!flushed) FillError(error);
  wrote_ = false;
  const bool closed = api_.CloseHandle(handle_) != FALSE;
  if (flushed && !closed) FillError(error);
  handle_ = INVALID_HANDLE_VALUE;
  return flushed && closed ? 0 : -1;
}

// A handle that wrote is flushed before it closes, so that everything it
// wrote is on the medium; the next open (a verify) then reads the medium.
// Here (a failed job's clean-up) the results no longer matter; Finish
// checks them.
void NtFloppyDevice::Close() {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  if (wrote_) api_.FlushFileBuffers(handle_);
  wrote_ = false;
  api_.CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

// ---- Windows 9x: VWIN32 ----------------------------------------------------

Win9xFloppyDevice::Win9xFloppyDevice(const std::string& drive, WinDeviceApi& api)
    : driveNumber_(DosDriveNumber(drive)), api_(api) {}

Win9xFloppyDevice::~Win9xFloppyDevice() { Close(); }

int Win9xFloppyDevice::Open(DeviceAccess access, DeviceError* error) {
  Close();
  handle_ = api_.CreateFileA("\\\\.\\vwin32", AccessFor(access), FILE_SHARE_READ, OPEN_EXISTING, 0);
  if (handle_ != INVALID_HANDLE_VALUE) return 0;
  if (error) {
    error->code = api_.GetLastError();
    error->writeProtected = false;
  }
  return -1;
}

// INT 21h 440Dh, category 08h, function 60h: the BPB of the medium now in the
// drive (special-functions byte 1).
int Win9xFloppyDevice::QuerySectorsPerTrack(int* sectorsPerTrack) {
  std::vector<unsigned char> params(kDeviceParamsSize, 0);
  params[0] = 1;
  Vwin32Registers regs;
  std::memset(&regs, 0, sizeof regs);
  regs.reg_EAX = 0x440D;
  regs.reg_EBX = static_cast<DWORD>(driveNumber_);
  regs.reg_ECX = 0x0860;
  regs.reg_EDX = Address(params.data());
  DWORD returned = 0;
  if (!api_.DeviceIoControl(handle_, kVwin32DosIoctl, &regs, sizeof regs, &regs, sizeof regs, &returned))
    return -1;
  if (regs.reg_Flags & kCarryFlag) return -1;
  WORD value;
  std::memcpy(&value, params.data() + kDeviceParamsSectorsPerTrack, sizeof value);
  *sectorsPerTrack = value;
  return 0;
}

// INT 21h 7305h: absolute read (SI = 0) or write (SI = 1) of whole sectors at
// an explicit start sector. The error code is the service's AX/EAX when it
// sets the carry flag, the system's last error when the call itself fails.
int Win9xFloppyDevice::Transfer(uint64_t position, void* buffer, uint32_t bytes, DWORD direction,
                                DeviceError* error) {
  DiskIoRequest request;
  request.startSector = static_cast<DWORD>(position / kSectorSize);
  request.count = static_cast<WORD>(bytes / kSectorSize);
  request.buffer = Address(buffer);
  Vwin32Registers regs;
  std::memset(&regs, 0, sizeof regs);
  regs.reg_EAX = 0x7305;
  regs.reg_EBX = Address(&request);
  regs.reg_ECX = 0xFFFFFFFF;
  regs.reg_EDX = static_cast<DWORD>(driveNumber_);
  regs.reg_ESI = direction;
  DWORD returned = 0;
  if (!api_.DeviceIoControl(handle_, kVwin32DosDriveInfo, &regs, sizeof regs, &regs, sizeof regs, &returned)) {
    if (error) {
      error->code = api_.GetLastError();
      error->writeProtected = false;
      error->noMedium = error->code == kNtNotReady || error->code == kNtNoMedia;
    }
    return -1;
  }
  if (!(regs.reg_Flags & kCarryFlag)) return 0;
  if (error) {
    const uint32_t status = regs.reg_EAX & 0xFFFF;
    error->code = regs.reg_EAX;
    error->writeProtected = regs.reg_EAX == kDosWriteProtect;
    error->noMedium = status == kDosNotReady || status == kDosNotReadyAbsolute;
  }
  return -1;
}

int Win9xFloppyDevice::ReadChunk(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) {
  return Transfer(position, buffer, bytes, 0, error);
}

int Win9xFloppyDevice::ReadFromMedium(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) {
  return Transfer(position, buffer, bytes, 0, error);
}

int Win9xFloppyDevice::WriteChunk(uint64_t position, const void* buffer, uint32_t bytes, DeviceError* error) {
  // The service only reads the buffer when writing.
  return Transfer(position, const_cast<void*>(buffer), bytes, 1, error);
}

void Win9xFloppyDevice::Close() {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  api_.CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

// ---- choice of path --------------------------------------------------------

std::unique_ptr<FloppyDevice> CreateFloppyDeviceOn(const std::string& drive, WinDeviceApi& api) {
  if (UsesNtDevicePath()) return std::make_unique<NtFloppyDevice>(drive, api);
  return std::make_unique<Win9xFloppyDevice>(drive, api);
}

std::unique_ptr<FloppyDevice> CreateFloppyDevice(const std::string& drive) {
  return CreateFloppyDeviceOn(drive, SystemDeviceApi());
}

}  // namespace dw
