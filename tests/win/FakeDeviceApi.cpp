// SPDX-License-Identifier: MIT
#include "FakeDeviceApi.h"

#include <cstring>

namespace dw {
namespace test {

namespace {
// Device calls are answered from one byte vector standing for a floppy, and each call is logged
// before its outcome is decided, so refused calls appear in the log too. Two routes reach the same
// bytes: DeviceIoControl takes sector requests through DOS register blocks, while ReadFile and
// WriteFile work at ntPosition, which SetFilePointerEx moves. Failures on the file route return
// FALSE and set lastError_; DOS errors return TRUE with the carry flag and EAX set. Each route has
// its own transfer counter, which runs from construction and is not restarted by opening a handle.
HANDLE const kHandle = reinterpret_cast<HANDLE>(0x1234);
}

FakeDeviceApi::FakeDeviceApi(uint32_t diskBytes, int spt) : disk(diskBytes), sectorsPerTrack(spt) {
  // The sector number is mixed in so that neighbouring sectors differ and a transfer from the
  // wrong place shows. Byte 0 is 0, while byte 512, the first of sector 1, is 1 * 7 + 512 % 251 =
  // 17; larger sums keep their low eight bits.
  for (size_t i = 0; i < disk.size(); ++i) disk[i] = static_cast<unsigned char>((i / 512) * 7 + i % 251);
}

HANDLE FakeDeviceApi::CreateFileA(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  DeviceCall call;
  call.function = "CreateFileA";
  call.path = path;
  call.access = access;
  call.share = share;
  call.disposition = disposition;
  call.flags = flags;
  calls.push_back(call);
  if (failOpen) {
    lastError_ = ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  // Only successful opens count, so the balance returns to zero once each has been closed. The
  // position is one field for all handles: a second open rewinds the first as well.
  ++openHandles;
  ntPosition = 0;
  return kHandle;
}

BOOL FakeDeviceApi::FlushFileBuffers(HANDLE) {
  DeviceCall call;
  call.function = "FlushFileBuffers";
  calls.push_back(call);
  if (!failFlush) return TRUE;
  lastError_ = flushError;
  return FALSE;
}

BOOL FakeDeviceApi::CloseHandle(HANDLE) {
  DeviceCall call;
  call.function = "CloseHandle";
  calls.push_back(call);
  --openHandles;
  return TRUE;
}

BOOL FakeDeviceApi::DeviceIoControl(HANDLE, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                                    DWORD* returned) {
  DeviceCall call;
  call.function = "DeviceIoControl";
  call.code = code;
  call.inSize = inSize;
  call.outSize = outSize;
  // Two null pointers must not count as one shared block, hence the test of in.
  call.inIsOut = in != nullptr && in == out;
  call.inIsNull = in == nullptr;
  // The blocks are copied before any answer is written, because the answer may change the caller's
  // registers in place and the log must keep them as passed.
  if (inSize == sizeof(Vwin32Registers) && in) {
    std::memcpy(&call.regs, in, sizeof call.regs);
    if (code == kVwin32DosDriveInfo && call.regs.reg_EBX)
      std::memcpy(&call.request, reinterpret_cast<void*>(static_cast<uintptr_t>(call.regs.reg_EBX)),
                  sizeof call.request);
    if (code == kVwin32DosIoctl && call.regs.reg_EDX) {
      const auto* p = reinterpret_cast<const unsigned char*>(static_cast<uintptr_t>(call.regs.reg_EDX));
      call.params.assign(p, p + kDeviceParamsSize);
    }
  }
  calls.push_back(call);
  if (failControl) {
    lastError_ = controlError;
    return FALSE;
  }
  *returned = outSize;

  if (code == kIoctlDiskGetDriveGeometry) {
    DISK_GEOMETRY g;
    std::memset(&g, 0, sizeof g);
    g.Cylinders.QuadPart = 80;
    g.MediaType = F3_1Pt44_512;
    g.TracksPerCylinder = 2;
    g.SectorsPerTrack = static_cast<DWORD>(sectorsPerTrack);
    g.BytesPerSector = 512;
    std::memcpy(out, &g, sizeof g < outSize ? sizeof g : outSize);
    return TRUE;
  }
  // From here on the registers are read from out, not in, so the caller must have them filled in
  // there before the call.
  auto* regs = static_cast<Vwin32Registers*>(out);
  if (carry) {
    regs->reg_Flags |= kCarryFlag;
    regs->reg_EAX = carryEax;
    return TRUE;
  }
  regs->reg_Flags &= ~kCarryFlag;
  if (code == kVwin32DosIoctl) {
    // EDX must point to at least 22 bytes, since the two-byte field ends at offset 21.
    auto* p = reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(regs->reg_EDX));
    WORD spt = static_cast<WORD>(sectorsPerTrack);
    std::memcpy(p + 20, &spt, sizeof spt);  // the device parameter block's sectors-per-track field
    return TRUE;
  }
  if (code == kVwin32DosDriveInfo) {
    // Requests refused above by failControl or carry are not counted. The count is 1 at the first
    // comparison, so the default of 0 injects nothing.
    if (++transfers_ == failTransferAt) {
      regs->reg_Flags |= kCarryFlag;
      regs->reg_EAX = transferEax;
      return TRUE;
    }
    DiskIoRequest r;
    std::memcpy(&r, reinterpret_cast<void*>(static_cast<uintptr_t>(regs->reg_EBX)), sizeof r);
    // Widening before the multiplication keeps a large sector number from wrapping past the range
    // check. On a disk of 1474560 bytes, sector 2879 with count 1 ends exactly at the size and
    // passes; count 2 is refused.
    uint64_t offset = static_cast<uint64_t>(r.startSector) * 512;
    uint64_t bytes = static_cast<uint64_t>(r.count) * 512;
    if (offset + bytes > disk.size()) {
      regs->reg_Flags |= kCarryFlag;
      regs->reg_EAX = 0x0408;  // sector not found
      return TRUE;
    }
    if (CoversBadSector(offset, static_cast<DWORD>(bytes))) {
      regs->reg_Flags |= kCarryFlag;
      regs->reg_EAX = badSectorEax;
      return TRUE;
    }
    auto* buffer = reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(r.buffer));
    if (regs->reg_ESI == 0)
      std::memcpy(buffer, disk.data() + offset, bytes);
    else
      std::memcpy(disk.data() + offset, buffer, bytes);
    return TRUE;
  }
  return TRUE;
}

BOOL FakeDeviceApi::GetFileSizeEx(HANDLE, LARGE_INTEGER* size) {
  DeviceCall call;
  call.function = "GetFileSizeEx";
  calls.push_back(call);
  if (failSize) {
    lastError_ = ERROR_INVALID_FUNCTION;
    return FALSE;
  }
  size->QuadPart = static_cast<LONGLONG>(disk.size());
  return TRUE;
}

BOOL FakeDeviceApi::SetFilePointerEx(HANDLE, LARGE_INTEGER distance, LARGE_INTEGER* position, DWORD method) {
  DeviceCall call;
  call.function = "SetFilePointerEx";
  call.distance = distance.QuadPart;
  call.method = method;
  calls.push_back(call);
  if (failSeek) {
    lastError_ = ERROR_INVALID_FUNCTION;
    return FALSE;
  }
  LONGLONG base = method == FILE_END ? static_cast<LONGLONG>(disk.size())
                  : method == FILE_CURRENT ? static_cast<LONGLONG>(ntPosition) : 0;
  ntPosition = static_cast<uint64_t>(base + distance.QuadPart);
  if (position) position->QuadPart = static_cast<LONGLONG>(ntPosition);
  return TRUE;
}

bool FakeDeviceApi::CoversBadSector(uint64_t offset, DWORD bytes) const {
  // Rounding down includes a sector the range only partly covers at its start. For offset 1024 and
  // 1024 bytes the search starts at sector 2: bad sector 3 begins at 1536, before the end at 2048,
  // and counts; bad sector 4 begins at 2048 and does not.
  auto first = badSectors.lower_bound(static_cast<uint32_t>(offset / 512));
  return first != badSectors.end() && static_cast<uint64_t>(*first) * 512 < offset + bytes;
}

BOOL FakeDeviceApi::ReadFile(HANDLE, void* buffer, DWORD bytes, DWORD* done) {
  DeviceCall call;
  call.function = "ReadFile";
  call.bytes = bytes;
  call.at = ntPosition;
  calls.push_back(call);
  // The increment comes first so that refused transfers are numbered too. An injected error wins
  // over the range error, and both come before the bad-sector check.
  if (++ntTransfers_ == failNtErrorAt || ntPosition + bytes > disk.size()) {
    lastError_ = ntTransfers_ == failNtErrorAt ? ntError : ERROR_SECTOR_NOT_FOUND;
    return FALSE;
  }
  if (CoversBadSector(ntPosition, bytes)) {
    lastError_ = badSectorError;
    return FALSE;
  }
  // A transfer cut short moves the first half and says so.
  if (ntTransfers_ == shortTransferAt) bytes /= 2;
  std::memcpy(buffer, disk.data() + ntPosition, bytes);
  ntPosition += bytes;
  *done = bytes;
  return TRUE;
}

// Shares its numbering with ReadFile: a write after one read is transfer 2. The checks precede the
// copy, so a failed write leaves disk and position alone, while a short one of 1024 bytes stores
// 512 and advances by 512.
BOOL FakeDeviceApi::WriteFile(HANDLE, const void* buffer, DWORD bytes, DWORD* done) {
  DeviceCall call;
  call.function = "WriteFile";
  call.bytes = bytes;
  call.at = ntPosition;
  calls.push_back(call);
  if (++ntTransfers_ == failNtErrorAt || ntPosition + bytes > disk.size()) {
    lastError_ = ntTransfers_ == failNtErrorAt ? ntError : ERROR_SECTOR_NOT_FOUND;
    return FALSE;
  }
  if (CoversBadSector(ntPosition, bytes)) {
    lastError_ = badSectorError;
    return FALSE;
  }
  // A transfer cut short moves the first half and says so.
  if (ntTransfers_ == shortTransferAt) bytes /= 2;
  std::memcpy(disk.data() + ntPosition, buffer, bytes);
  ntPosition += bytes;
  *done = bytes;
  return TRUE;
}

}  // namespace test
}  // namespace dw
