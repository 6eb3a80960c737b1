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

class LinuxFloppyDevice : public FloppyDevice {
 public:
  explicit LinuxFloppyDevice(std::string path);
  ~LinuxFloppyDevice() override;

  // "A:" → $DISKWRIGHT_DRIVE_A or /dev/fd0; "B:" (any case) → $DISKWRIGHT_DRIVE_B or /dev/fd1.
  static std::string PathForDrive(const std::string& drive);

  int Open(DeviceAccess access, DeviceError* error) override;
  int QuerySectorsPerTrack(int* sectorsPerTrack) override;
  int ReadChunk(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) override;
  int WriteChunk(uint64_t position, const void* buffer, uint32_t bytes, DeviceError* error) override;
  void Close() override;
  int Finish(DeviceError* error) override;

 private:
  enum class Kind { RegularFile, FloppyDriver, BlockDevice };

  int QueryFloppyDriver(int* sectorsPerTrack);
  bool IsTwentyOneSectorDisk(const ::floppy_struct& reported);
  bool EnsureBounce(uint32_t bytes);
  void StartPrefetch(uint32_t step);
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
};

// True when the errno of a failed write or write open means a
// write-protected medium.
bool IsWriteProtectErrno(int e);

// An exclusive claim on a drive's device or file, held for the whole of a
// job so that no two jobs (of this or another process) use one drive at
// once: an flock on it (which udev and other careful tools respect too)
// and, on a block device, an O_EXCL open, which the kernel refuses while the
// device is mounted or claimed by another program. A virtual floppy file
// that backs a loop device (losetup, mount -o loop) is busy too. The job's
// own handles are opened normally beside it.
class DriveLock {
 public:
  enum Result {
    LOCKED,       // held until Release or destruction
    BUSY,         // another job, program or a mount holds the drive
    UNAVAILABLE,  // the device or file cannot be opened: the job reports why
  };
  DriveLock() = default;
  ~DriveLock() { Release(); }
  DriveLock(const DriveLock&) = delete;
  DriveLock& operator=(const DriveLock&) = delete;

  Result Acquire(const std::string& path);
  // A shared claim on an image file a job reads: BUSY while another job
  // holds it as its drive (and keeps that job from taking it meanwhile).
  Result AcquireShared(const std::string& path);
  void Release();

 private:
  int fd_ = -1;
};

// True when both paths name one file or device: the same device and inode
// after following every link, or the same block device through two nodes
// (for the floppy driver: the same drive, whatever format node).
bool IsSameDriveFile(const std::string& a, const std::string& b);

}  // namespace dw
