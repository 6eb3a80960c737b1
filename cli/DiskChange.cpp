// SPDX-License-Identifier: MIT
#include "DiskChange.h"

#include <fcntl.h>
#include <linux/fd.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace dw {

namespace {

constexpr unsigned kFloppyMajor = 2;

}  // namespace

CDiskChangeWatch::FileIdentity CDiskChangeWatch::IdentityOf(const std::string& path) {
  FileIdentity identity;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return identity;
  identity.exists = true;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.size = static_cast<uint64_t>(st.st_size);
  identity.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return identity;
}

void CDiskChangeWatch::Start(const std::string& path) {
  path_ = path;
  struct stat st;
  blockDevice_ = stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
  floppy_ = blockDevice_ && major(st.st_rdev) == kFloppyMajor;
  sawNoMedium_ = false;
  start_ = IdentityOf(path);
  last_ = start_;
  // A disk-change line left from before (the drive's first use since boot)
  // is taken as seen: with a disk in the drive, the open clears it.
  if (floppy_) FloppyChanged();
}

// The floppy driver keeps the disk-change line it saw until the next access
// with a disk in the drive; an open that finds a disk then means a new one.
bool CDiskChangeWatch::FloppyChanged() {
  const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct floppy_drive_struct state = {};
  const bool changed = ioctl(fd, FDPOLLDRVSTAT, &state) == 0 && (state.flags & FD_DISK_CHANGED) != 0;
  close(fd);
  if (!changed) return false;
  const int disk = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (disk < 0) return false;  // no disk in the drive yet
  close(disk);
  return true;
}

// A drive that reports its medium's size (0 or no open without one): the
// medium went and came back.
bool CDiskChangeWatch::MediumBack() {
  const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  uint64_t size = 0;
  const bool present = fd >= 0 && ioctl(fd, BLKGETSIZE64, &size) == 0 && size > 0;
  if (fd >= 0) close(fd);
  if (!present) sawNoMedium_ = true;
  return present && sawNoMedium_;
}

bool CDiskChangeWatch::Changed() {
  if (floppy_) return FloppyChanged();
  if (blockDevice_) return MediumBack();
  const FileIdentity now = IdentityOf(path_);
  const bool settled = now == last_;
  last_ = now;
  return now.exists && now != start_ && settled;
}

}  // namespace dw
