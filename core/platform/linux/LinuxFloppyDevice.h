// SPDX-License-Identifier: MIT
// The floppy device on Linux: a floppy-driver device (/dev/fd0), another
// block device (a USB floppy drive) or a regular file of a medium's size
// (a virtual floppy). Transfers are positioned. Block devices are written past
// the page cache, so a write counts only once it is on the medium, and read
// through it (with read-ahead) after dropping whatever it held.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "FloppyDevice.h"

struct floppy_struct;  // <linux/fd.h>

namespace dw {

// The major device number of the kernel's floppy driver (/dev/fd0 and its
// format nodes).
constexpr unsigned kFloppyMajor = 2;

class LinuxFloppyDevice : public FloppyDevice {
 public:
  explicit LinuxFloppyDevice(std::string path);
  ~LinuxFloppyDevice() override;

  // "A:" → $DISKWRIGHT_DRIVE_A or /dev/fd0; "B:" (any case) → $DISKWRIGHT_DRIVE_B or /dev/fd1;
  // a drive assigned a device takes that one.
  static std::string PathForDrive(const std::string& drive);
  // Makes `path` the device of `drive` for the rest of the process (the
  // command line's --drive, or the one USB floppy drive found for A:); an
  // empty path gives the drive back to the environment and the default.
  static void AssignDrive(const std::string& drive, const std::string& path);

  int Open(DeviceAccess access, DeviceError* error) override;
  int QuerySectorsPerTrack(int* sectorsPerTrack) override;
  int ReadChunk(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) override;
  int ReadFromMedium(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) override;
  int WriteChunk(uint64_t position, const void* buffer, uint32_t bytes, DeviceError* error) override;
  int FirstPassTries() const override { return prefetching_ && prefetchDirect_ ? 2 : 1; }
  void Close() override;
  int Finish(DeviceError* error) override;

 private:
  enum class Kind { RegularFile, FloppyDriver, BlockDevice };

  int QueryFloppyDriver(int* sectorsPerTrack);
  bool IsTwentyOneSectorDisk(const ::floppy_struct& reported);
  bool EnsureBounce(uint32_t bytes);
  void StartPrefetch(uint32_t step, bool direct);
  static void* PrefetchMain(void* self);
  void Prefetch();
  // Waits until the read-ahead has passed `end`; true when it read the
  // whole of [start, end) without error.
  bool WaitForPrefetch(uint64_t start, uint64_t end);
  int ReadAt(int fd, uint64_t position, void* buffer, uint32_t bytes, DeviceError* error);
  int ReadDirect(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error);
  void StopPrefetch();

  std::string path_;
  // Reads that must reach the medium: on a block device opened for writing
  // the main handle, else the second one, opened past the page cache.
  int DirectFd() const { return directFd_ >= 0 ? directFd_ : fd_; }

  int fd_ = -1;
  int directFd_ = -1;  // block device opened for reading: the uncached handle
  Kind kind_ = Kind::RegularFile;
  DeviceAccess access_ = DeviceAccess::Read;
  uint64_t mediumBytes_ = 0;  // 0 = not known (floppy driver until queried)
  unsigned char* bounce_ = nullptr;  // aligned buffer for O_DIRECT transfers
  uint32_t bounceBytes_ = 0;
  // Read-ahead of a block device opened for reading: its own handle and
  // thread, and how far from the start it has read (guarded by the mutex).
  int prefetchFd_ = -1;
  pthread_t prefetchThread_{};
  bool prefetching_ = false;
  uint32_t prefetchStep_ = 0;
  std::atomic<bool> stopPrefetch_{false};
  std::mutex prefetchMutex_;
  std::condition_variable prefetchMoved_;
  uint64_t prefetched_ = 0;
  std::vector<uint64_t> prefetchFailed_;  // starts of the steps that failed
  bool prefetchDone_ = false;
  // Sector by sector (an emergency read): the read-ahead goes past the page
  // cache and keeps what it read here, so a failed step is one failed
  // request and no sector it read is read again.
  bool prefetchDirect_ = false;
  std::vector<unsigned char> prefetchData_;
};

// True when the errno of a failed write or write open means a
// write-protected medium.
bool IsWriteProtectErrno(int e);

}  // namespace dw
