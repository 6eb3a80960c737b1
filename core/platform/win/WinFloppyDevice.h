// SPDX-License-Identifier: MIT
// The floppy device on the two Windows families.
//  NT: the drive's device path ("\\.\A:"), IOCTL_DISK_GET_DRIVE_GEOMETRY, and
//      ReadFile/WriteFile, each after setting the handle to the transfer's
//      own position. A device without the geometry request (Wine's drive
//      mapping, some USB floppy drivers) is known by the medium's size. A
//      transfer that moves fewer bytes than asked has failed. A handle that
//      wrote is flushed (FlushFileBuffers) before it closes; at the end of a
//      write the flush and the close are checked.
//  9x: the VWIN32 device, whose control codes pass MS-DOS services to the
//      system: code 1 (INT 21h 440Dh, get device parameters) for the
//      geometry, code 6 (INT 21h 7305h, absolute disk read/write) with an
//      explicit start sector for the transfers.
#pragma once

#include <cstdint>
#include <string>

#include "FloppyDevice.h"
#include "WinDeviceApi.h"

namespace dw {

constexpr DWORD kIoctlDiskGetDriveGeometry = 0x70000;
constexpr DWORD kVwin32DosIoctl = 1;      // VWIN32_DIOC_DOS_IOCTL
constexpr DWORD kVwin32DosDriveInfo = 6;  // VWIN32_DIOC_DOS_DRIVEINFO (INT 21h 73h)
constexpr DWORD kCarryFlag = 1;
constexpr uint32_t kNtWriteProtect = 19;     // ERROR_WRITE_PROTECT
constexpr uint32_t kNtNotReady = 21;         // ERROR_NOT_READY: no disk, or the drive door open
constexpr uint32_t kNtNoMedia = 1112;        // ERROR_NO_MEDIA_IN_DRIVE
constexpr uint32_t kNtShortRead = 30;        // ERROR_READ_FAULT: a read that moved fewer bytes than asked
constexpr uint32_t kNtShortWrite = 29;       // ERROR_WRITE_FAULT: the same for a write
constexpr uint32_t kDosWriteProtect = 0x100A;
// The drive not ready (no disk in it) as the 9x disk service reports it: the
// MS-DOS error 15h of the INT 21h functions, or INT 25h's form (status 80h,
// the drive did not respond; critical error 02h, drive not ready).
constexpr uint32_t kDosNotReady = 0x0015;
constexpr uint32_t kDosNotReadyAbsolute = 0x8002;

#pragma pack(push, 1)
// Register block passed to VWIN32 as input and output.
struct Vwin32Registers {
  DWORD reg_EBX;
  DWORD reg_EDX;
  DWORD reg_ECX;
  DWORD reg_EAX;
  DWORD reg_EDI;
  DWORD reg_ESI;
  DWORD reg_Flags;
};
// Disk request block of INT 21h function 7305h.
struct DiskIoRequest {
  DWORD startSector;
  WORD count;
  DWORD buffer;
};
#pragma pack(pop)
static_assert(sizeof(Vwin32Registers) == 28, "VWIN32 register block is 28 bytes");
static_assert(sizeof(DiskIoRequest) == 10, "disk request block is 10 bytes");

// Size of the get-device-parameters block; the sectors per track are the
// word at offset 20 (the BPB starts at offset 7).
constexpr size_t kDeviceParamsSize = 40;
constexpr size_t kDeviceParamsSectorsPerTrack = 20;

// BIOS-style drive number of the 9x path: 2 for "B:" (any case), else 1.
int DosDriveNumber(const std::string& drive);

class NtFloppyDevice : public FloppyDevice {
 public:
  NtFloppyDevice(const std::string& drive, WinDeviceApi& api);
  ~NtFloppyDevice() override;
  int Open(DeviceAccess access, DeviceError* error) override;
  int QuerySectorsPerTrack(int* sectorsPerTrack) override;
  int ReadChunk(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) override;
  int WriteChunk(uint64_t position, const void* buffer, uint32_t bytes, DeviceError* error) override;
  // A handle on the device path reads the medium (the system keeps no cache
  // of a raw floppy): the same request as a chunk.
  int ReadFromMedium(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) override;
  void Close() override;
  // The flush of a handle that wrote and its close, both checked.
  int Finish(DeviceError* error) override;

 private:
  void FillError(DeviceError* error);
  void FillError(DeviceError* error, uint32_t code);
  int Seek(uint64_t position, DeviceError* error);
  int SectorsPerTrackFromSize(int* sectorsPerTrack);
  int MediumSize(uint64_t* bytes);

  std::string path_;
  WinDeviceApi& api_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool wrote_ = false;  // a write went through the open handle
};

class Win9xFloppyDevice : public FloppyDevice {
 public:
  Win9xFloppyDevice(const std::string& drive, WinDeviceApi& api);
  ~Win9xFloppyDevice() override;
  int Open(DeviceAccess access, DeviceError* error) override;
  int QuerySectorsPerTrack(int* sectorsPerTrack) override;
  int ReadChunk(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) override;
  int WriteChunk(uint64_t position, const void* buffer, uint32_t bytes, DeviceError* error) override;
  // An absolute disk read goes to the drive, past the file system's cache.
  int ReadFromMedium(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) override;
  void Close() override;

 private:
  int Transfer(uint64_t position, void* buffer, uint32_t bytes, DWORD direction, DeviceError* error);

  int driveNumber_;
  WinDeviceApi& api_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The device of the family the platform flags name (UsesNtDevicePath), on the
// given calls.
std::unique_ptr<FloppyDevice> CreateFloppyDeviceOn(const std::string& drive, WinDeviceApi& api);

}  // namespace dw
