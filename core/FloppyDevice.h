// SPDX-License-Identifier: MIT
// The floppy drive as an abstract sector device: open for reading or writing,
// ask the medium's sectors per track, read or write whole sectors, close.
// Each platform supplies a realisation (Windows NT, Windows 9x, Linux); the
// media detection and the transfer jobs see only this interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace dw {

constexpr uint32_t kSectorSize = 512;

enum class DeviceAccess { Read, Write };

// What a failed device operation reports. The code is the platform's own
// (last-error code on NT, AX/EAX of the disk service on 9x, errno on Linux)
// and is shown in IDS_READ_SECTOR_FAILED, IDS_WRITE_SECTOR_FAILED and
// IDS_WRITE_SECTOR_CHECK. A write-protected medium is its own outcome: the
// write job shows IDS_WRITE_PROTECTED for it, never a sector error.
struct DeviceError {
  uint32_t code = 0;
  bool writeProtected = false;
  bool noMedium = false;  // the drive is not ready: no disk in it, or it was taken out
};

class FloppyDevice {
 public:
  virtual ~FloppyDevice() = default;

  // 0 on success, -1 when the device cannot be opened for that direction.
  virtual int Open(DeviceAccess access, DeviceError* error) = 0;

  // 0 with the medium's sectors per track, -1 when the query fails.
  virtual int QuerySectorsPerTrack(int* sectorsPerTrack) = 0;

  // Transfers whole sectors starting at byte offset `position` (a multiple
  // of 512).
  // 0 on success, -1 with `error` filled on failure. No request is retried.
  virtual int ReadChunk(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) = 0;
  virtual int WriteChunk(uint64_t position, const void* buffer, uint32_t bytes, DeviceError* error) = 0;

  // Reads the sectors at `position` from the medium itself, never from a
  // cache or a read-ahead, and starts no read-ahead: the retries of an
  // emergency read and the reads of the sectors an earlier one lost. Devices
  // that read nothing ahead read a chunk.
  virtual int ReadFromMedium(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) {
    return ReadChunk(position, buffer, bytes, error);
  }

  // Closes the handle if open; safe to call twice.
  // How often the reads of single sectors so far have tried each sector they
  // could not read: 1, or 2 where a failed read-ahead tried it first.
  virtual int FirstPassTries() const { return 1; }
  virtual void Close() = 0;

  // Closes the handle once the last sector is written, after putting
  // everything written on the medium: 0, or -1 with `error` filled when the
  // medium did not take it all (a flush or close that failed).
  virtual int Finish(DeviceError* error) {
    (void)error;
    Close();
    return 0;
  }
};

// The device for a drive text ("A:" or "B:", any case), realised for the
// platform this build runs on. Defined by the platform layer.
std::unique_ptr<FloppyDevice> CreateFloppyDevice(const std::string& drive);

}  // namespace dw
