// SPDX-License-Identifier: MIT
#include "DriveLock.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "LinuxFloppyDevice.h"

namespace dw {

namespace {

// True when a loop device reads and writes the file `st` describes.
bool BacksALoopDevice(const struct stat& st) {
  DIR* dir = opendir("/sys/block");
  if (!dir) return false;
  bool found = false;
  while (struct dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, "loop", 4) != 0) continue;
    const std::string file = std::string("/sys/block/") + entry->d_name + "/loop/backing_file";
    FILE* backing = std::fopen(file.c_str(), "re");
    // Only a loop device bound to a file has this entry, so failing to open it is the usual case
    // for an idle one.
    if (!backing) continue;
    char path[PATH_MAX + 16] = {};
    const bool read = std::fgets(path, sizeof path, backing) != nullptr;
    std::fclose(backing);
    if (!read) continue;
    // sysfs ends the path with a newline, which stat would take as part of the name.
    path[std::strcspn(path, "\n")] = '\0';
    struct stat other;
    // Device and inode are compared, not the text, so a file given through a link or another name
    // still matches.
    if (stat(path, &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

DriveLock::Result DriveLock::Acquire(const std::string& path) {
  // An earlier claim is dropped first, even if the new one then fails.
  Release();
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return UNAVAILABLE;
  // O_NONBLOCK: the floppy driver then opens without waiting for a medium.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  // Without O_CREAT, O_EXCL is defined for block devices only.
  if (S_ISBLK(st.st_mode)) flags |= O_EXCL;
  fd_ = open(path.c_str(), flags);
  if (fd_ < 0) return errno == EBUSY ? BUSY : UNAVAILABLE;
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // Read before Release, whose close may change errno.
    const bool busy = errno == EWOULDBLOCK;
    Release();
    return busy ? BUSY : UNAVAILABLE;
  }
  // A loop device takes no flock on its backing file, so the lock above succeeds beside it.
  if (S_ISREG(st.st_mode) && BacksALoopDevice(st)) {
    Release();
    return BUSY;
  }
  return LOCKED;
}

DriveLock::Result DriveLock::AcquireShared(const std::string& path) {
  Release();
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return UNAVAILABLE;
  const Result result = AcquireShared(fd);
  // The claim's duplicate keeps the lock alive past this close.
  close(fd);
  return result;
}

DriveLock::Result DriveLock::AcquireShared(int fd) {
  Release();
  // A duplicate shares the open file description that flock locks belong to.
  fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) return UNAVAILABLE;
  if (flock(fd_, LOCK_SH | LOCK_NB) != 0) {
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
  // A path that does not exist yet matches nothing.
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
  if (!S_ISBLK(sa.st_mode) || !S_ISBLK(sb.st_mode)) return false;
  // Two nodes for one device differ in inode but share st_rdev.
  if (sa.st_rdev == sb.st_rdev) return true;
  // Floppy minors: drive in bits 0-1 and 7, the format in bits 2-6.
  auto floppyDrive = [](dev_t rdev) { return (minor(rdev) & 3) | ((minor(rdev) & 0x80) >> 5); };
  // Minors 0 and 28 both give drive 0, so they match; minor 129 gives 1 | 4 = 5.
  return major(sa.st_rdev) == kFloppyMajor && major(sb.st_rdev) == kFloppyMajor &&
         floppyDrive(sa.st_rdev) == floppyDrive(sb.st_rdev);
}

}  // namespace dw
