// SPDX-License-Identifier: MIT
// A job's claim on its drive, and the test whether an image path is the
// drive itself.
#pragma once

#include <string>

namespace dw {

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
  // The same on a file already open (`fd` stays the caller's): the claim
  // holds a duplicate, so it lasts until Release even when `fd` is closed.
  Result AcquireShared(int fd);
  void Release();

 private:
  int fd_ = -1;
};

// True when both paths name one file or device: the same device and inode
// after following every link, or the same block device through two nodes
// (for the floppy driver: the same drive, whatever format node).
bool IsSameDriveFile(const std::string& a, const std::string& b);

}  // namespace dw
