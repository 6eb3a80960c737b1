// SPDX-License-Identifier: MIT
// Waiting for a disk in a drive: the floppy driver's drives are asked for
// their disk-change state (FDPOLLDRVSTAT: the line stays active while no
// disk is in the drive, and after a change until the driver reads the disk,
// which an open then makes it do), other block devices (a USB floppy drive) for the
// size of their medium, which the kernel looks at afresh on each open; udev's
// change events, where udev runs, end a pause at once. A virtual floppy
// (a regular file) always holds its disk.
#pragma once

#include <functional>
#include <string>

namespace dw {

class DiskWait {
 public:
  enum Presence { ABSENT = 0, PRESENT = 1, UNKNOWN = -1 };

  // Whether a disk is in the drive `path` now; UNKNOWN when the drive cannot
  // be asked (errno tells why: a refused permission, no such device).
  static Presence DiskIn(const std::string& path);

  // Waits until a disk is in the drive: 0 then, or at once when the drive
  // cannot be asked (the job reports why); -1 when `cancelled` returned true.
  static int Wait(const std::string& path, const std::function<bool()>& cancelled);
};

}  // namespace dw
