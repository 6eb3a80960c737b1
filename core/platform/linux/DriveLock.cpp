#include "DriveLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "LinuxFloppyDevice.h"

namespace dw {

DriveLock::Result DriveLock::Acquire(const std::string& path) {
  Release();
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return UNAVAILABLE;
  // O_NONBLOCK: the floppy driver then opens without waiting for a medium.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  if (S_ISBLK(st.st_mode)) flags |= O_EXCL;
  fd_ = open(path.c_str(), flags);
  if (fd_ < 0) return errno == EBUSY ? BUSY : UNAVAILABLE;
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    Release();
    return busy ? BUSY : UNAVAILABLE;
  }
  return LOCKED;
}

void DriveLock::Release() {
  if (fd_ >= 0) close(fd_);  // closing the last handle drops the flock
  fd_ = -1;
}

bool IsSameDriveFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
  if (!S_ISBLK(sa.st_mode) || !S_ISBLK(sb.st_mode)) return false;
  if (sa.st_rdev == sb.st_rdev) return true;
  // Floppy minors: drive in bits 0-1 and 7, the format in bits 2-6.
  auto floppyDrive = [](dev_t rdev) { return (minor(rdev) & 3) | ((minor(rdev) & 0x80) >> 5); };
  return major(sa.st_rdev) == kFloppyMajor && major(sb.st_rdev) == kFloppyMajor &&
         floppyDrive(sa.st_rdev) == floppyDrive(sb.st_rdev);
}

}  // namespace dw
