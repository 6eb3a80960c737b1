// SPDX-License-Identifier: MIT
#include "DiskWait.h"

#include <errno.h>
#include <fcntl.h>
#include <libudev.h>
#include <linux/fd.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "LinuxFloppyDevice.h"

namespace dw {

namespace {

// Between two looks at a drive. A floppy drive's look moves its head, so
// not too often.
constexpr int kPauseMs = 500;

// The drive's disk-change state: clear means a disk is in the drive and has
// been read since it came. Set means no disk, or a disk that came since the
// driver last read one: then an open tells them apart (the driver looks at
// the disk and refuses the open with ENXIO when there is none).
DiskWait::Presence FloppyDriverDisk(const std::string& path) {
  // Access mode 3: for ioctls only, whatever the disk's write protection.
  const int control = open(path.c_str(), O_ACCMODE | O_NONBLOCK | O_CLOEXEC);
  if (control < 0) return DiskWait::UNKNOWN;
  struct floppy_drive_struct state;
  std::memset(&state, 0, sizeof state);
  const int polled = ioctl(control, FDPOLLDRVSTAT, &state);
  close(control);
  if (polled == 0 && (state.flags & FD_DISK_CHANGED) == 0) return DiskWait::PRESENT;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return DiskWait::PRESENT;
  }
  return errno == ENXIO ? DiskWait::ABSENT : DiskWait::UNKNOWN;
}

DiskWait::Presence BlockDeviceDisk(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return DiskWait::UNKNOWN;
  uint64_t bytes = 0;
  const int asked = ioctl(fd, BLKGETSIZE64, &bytes);
  const int e = errno;
  close(fd);
  if (asked != 0) {
    errno = e;
    return DiskWait::UNKNOWN;
  }
  return bytes > 0 ? DiskWait::PRESENT : DiskWait::ABSENT;
}

// udev's events of block devices, where udev runs: a pause ends when one
// comes. Without udev the pause simply runs out.
class BlockEvents {
 public:
  BlockEvents() {
    udev_ = udev_new();
    if (udev_) monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_) return;
    udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", nullptr);
    if (udev_monitor_enable_receiving(monitor_) < 0) return;
    fd_ = udev_monitor_get_fd(monitor_);
  }
  ~BlockEvents() {
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
  }
  BlockEvents(const BlockEvents&) = delete;
  BlockEvents& operator=(const BlockEvents&) = delete;

  void Pause() {
    struct pollfd ready = {fd_, POLLIN, 0};
    if (fd_ < 0 || poll(&ready, 1, kPauseMs) <= 0) {
      if (fd_ < 0) poll(nullptr, 0, kPauseMs);
      return;
    }
    // Take the events that came; the next look at the drive tells.
    while (udev_device* event = udev_monitor_receive_device(monitor_)) udev_device_unref(event);
  }

 private:
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  int fd_ = -1;
};

}  // namespace

DiskWait::Presence DiskWait::DiskIn(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return UNKNOWN;
  if (S_ISREG(st.st_mode)) return PRESENT;
  if (!S_ISBLK(st.st_mode)) {
    errno = ENODEV;
    return UNKNOWN;
  }
  if (major(st.st_rdev) == kFloppyMajor) return FloppyDriverDisk(path);
  return BlockDeviceDisk(path);
}

int DiskWait::Wait(const std::string& path, const std::function<bool()>& cancelled) {
  BlockEvents events;
  for (;;) {
    if (cancelled()) return -1;
    if (DiskIn(path) != ABSENT) return 0;
    events.Pause();
  }
}

}  // namespace dw
