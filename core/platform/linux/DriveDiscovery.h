// SPDX-License-Identifier: MIT
// The floppy drives of the machine, found through libudev: the kernel
// floppy driver's drives (/dev/fd0, /dev/fd1) that answer, and USB floppy
// drives, which Linux sees as SCSI disks (/dev/sdX). A USB drive is known by
// udev's marks where udev has a record of it (ID_TYPE=floppy,
// ID_DRIVE_FLOPPY=1), by its USB interface (subclass 04, UFI, the class of
// USB floppy drives) in sysfs, and, where udev has no record, as a removable
// disk that holds a medium of a floppy's size. libudev reads sysfs itself, so
// all of this works where udevd does not run (a rescue system, a container).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dw {

// One floppy drive.
struct FloppyDrive {
  enum Kind { CONTROLLER, USB, OTHER };  // OTHER: another block device (a virtual disk), never listed
  std::string path;          // its device: /dev/fd0, /dev/sdb
  std::string byId;          // its stable name under /dev/disk/by-id, or empty
  std::string model;         // empty when not known
  std::string serial;        // empty when not known
  uint64_t mediumBytes = 0;  // the size of the disk in it; 0 without a disk
  bool mediumKnown = true;   // false: the drive could not be opened to tell (a refused permission)
  Kind kind = CONTROLLER;
};

// What udev and sysfs say of one block device: the input of the rules that
// tell a floppy drive, kept apart so that the rules can be tried on facts
// a test prepares.
struct BlockDeviceFacts {
  std::string devnode;                            // /dev/sdb
  unsigned major = 0;                             // the device's major number
  bool partition = false;                         // a partition, not a whole disk
  bool removable = false;                         // sysfs: removable
  uint64_t sizeBytes = 0;                         // sysfs: size, in bytes
  bool onUsb = false;                             // a USB device is above it
  std::string usbInterfaceSubclass;               // its USB interface's bInterfaceSubClass ("04": UFI)
  bool udevKnown = false;                         // udev has a record of it (it runs, and has seen the device)
  std::map<std::string, std::string> properties;  // udev's properties (ID_TYPE, ID_MODEL, ID_SERIAL, ...)
  std::vector<std::string> links;                 // udev's links to the device (/dev/disk/by-id/...)
  std::string sysfsModel;                         // sysfs: the SCSI device's model, blanks trimmed
  std::string sysfsSerial;                        // sysfs: the USB device's serial number
};

// True for 737,280, 1,474,560 and 1,720,320 bytes: a medium of the media table.
bool IsFloppyMediumSize(uint64_t bytes);

// True when the facts are those of a USB floppy drive.
bool IsUsbFloppyDrive(const BlockDeviceFacts& facts);

// The drive the facts describe: its stable name, and its model and serial
// number from udev where it has them, else from sysfs. The medium is the
// facts' size.
FloppyDrive DriveFromFacts(const BlockDeviceFacts& facts);

class DriveDiscovery {
 public:
  // Every floppy drive: the floppy driver's drives first, then the USB
  // drives, each list in the order of its device names. A drive's medium is
  // asked of the drive itself (a floppy-driver drive reads the first
  // cylinder of its disk to tell a 1680 kB disk).
  static std::vector<FloppyDrive> List();

  // Only the USB floppy drives, without asking the floppy driver's drives.
  static std::vector<FloppyDrive> UsbDrives();

  // The facts of the block device `path` names (through links). -1 for
  // anything but a block device, or when udev cannot tell.
  static int FactsOfPath(const std::string& path, BlockDeviceFacts* facts);

  // The drive `path` names, with its medium as the drive reports it now.
  // -1 for anything but a block device.
  static int DescribePath(const std::string& path, FloppyDrive* drive);
};

}  // namespace dw
