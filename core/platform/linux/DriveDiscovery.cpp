// SPDX-License-Identifier: MIT
#include "DriveDiscovery.h"

#include <errno.h>
#include <fcntl.h>
#include <libudev.h>
#include <linux/fd.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "LinuxFloppyDevice.h"
#include "MediaTable.h"

namespace dw {

namespace {

struct UdevFree {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
  void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
};
using Udev = std::unique_ptr<udev, UdevFree>;
using UdevDevice = std::unique_ptr<udev_device, UdevFree>;
using UdevEnumerate = std::unique_ptr<udev_enumerate, UdevFree>;

std::string Text(const char* value) { return value ? value : ""; }

// sysfs pads some values (SCSI model names) with blanks.
std::string Trimmed(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return std::string();
  return text.substr(start, text.find_last_not_of(" \t\r\n") + 1 - start);
}

std::string Attribute(udev_device* device, const char* name) {
  return device ? Trimmed(Text(udev_device_get_sysattr_value(device, name))) : std::string();
}

std::string Property(const BlockDeviceFacts& facts, const char* name) {
  const auto found = facts.properties.find(name);
  return found == facts.properties.end() ? std::string() : found->second;
}

// The properties a floppy drive is told and named by.
constexpr const char* kProperties[] = {"ID_TYPE",  "ID_DRIVE_FLOPPY", "ID_BUS",
                                       "ID_MODEL", "ID_SERIAL",       "ID_SERIAL_SHORT"};

BlockDeviceFacts FactsOf(udev_device* device) {
  BlockDeviceFacts facts;
  facts.devnode = Text(udev_device_get_devnode(device));
  facts.major = major(udev_device_get_devnum(device));
  facts.partition = Text(udev_device_get_devtype(device)) == "partition";
  facts.removable = Attribute(device, "removable") == "1";
  facts.sizeBytes = std::strtoull(Attribute(device, "size").c_str(), nullptr, 10) * 512;  // sysfs counts 512-byte units
  facts.udevKnown = udev_device_get_is_initialized(device) > 0;
  for (const char* name : kProperties) {
    const char* value = udev_device_get_property_value(device, name);
    if (value) facts.properties[name] = value;
  }
  for (udev_list_entry* link = udev_device_get_devlinks_list_entry(device); link;
       link = udev_list_entry_get_next(link))
    facts.links.push_back(Text(udev_list_entry_get_name(link)));
  // The parents belong to the device and go with it.
  facts.sysfsModel = Attribute(udev_device_get_parent_with_subsystem_devtype(device, "scsi", "scsi_device"), "model");
  udev_device* usbInterface = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_interface");
  udev_device* usbDevice = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
  facts.onUsb = usbDevice != nullptr;
  facts.usbInterfaceSubclass = Attribute(usbInterface, "bInterfaceSubClass");
  facts.sysfsSerial = Attribute(usbDevice, "serial");
  return facts;
}

bool IsFloppyDriverDisk(const BlockDeviceFacts& facts) { return facts.major == kFloppyMajor && !facts.partition; }

// The size of the medium in a block device other than the floppy driver's,
// as the device tells it now (opening a removable disk makes the kernel
// look at its medium afresh); sysfs's record where it cannot be opened.
void AskMedium(FloppyDrive* drive) {
  const int fd = open(drive->path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  uint64_t bytes = 0;
  if (ioctl(fd, BLKGETSIZE64, &bytes) == 0) drive->mediumBytes = bytes;
  close(fd);
}

// A floppy-driver drive answers when its device opens without waiting for a
// disk; its disk is asked of the driver as a job asks it (a 1680 kB disk is
// told by its first cylinder). Its model is the driver's drive type (H1440).
// False for a drive the driver does not have.
bool AskFloppyDriver(FloppyDrive* drive) {
  const int fd = open(drive->path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno != EACCES && errno != EPERM) return false;
  drive->mediumKnown = false;
  drive->mediumBytes = 0;
  if (fd < 0) return true;
  floppy_drive_name type = {};
  if (ioctl(fd, FDGETDRVTYP, type) == 0) drive->model = Trimmed(std::string(type, strnlen(type, sizeof type)));
  close(fd);
  LinuxFloppyDevice device(drive->path);
  DeviceError error;
  if (device.Open(DeviceAccess::Read, &error) != 0) {
    drive->mediumKnown = error.code != EACCES && error.code != EPERM;  // else: no disk
    return true;
  }
  int sectors = 0;
  drive->mediumKnown = true;
  if (device.QuerySectorsPerTrack(&sectors) == 0)
    drive->mediumBytes = static_cast<uint64_t>(sectors) * kCylinders * kHeads * kSectorSize;
  return true;
}

// Visits every whole block device udev or sysfs knows.
template <typename Visit>
void EachBlockDevice(Visit visit) {
  Udev context(udev_new());
  if (!context) return;
  UdevEnumerate enumerate(udev_enumerate_new(context.get()));
  if (!enumerate) return;
  udev_enumerate_add_match_subsystem(enumerate.get(), "block");
  udev_enumerate_add_match_property(enumerate.get(), "DEVTYPE", "disk");
  if (udev_enumerate_scan_devices(enumerate.get()) < 0) return;
  for (udev_list_entry* entry = udev_enumerate_get_list_entry(enumerate.get()); entry;
       entry = udev_list_entry_get_next(entry)) {
    UdevDevice device(udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
    if (device) visit(FactsOf(device.get()));
  }
}

std::vector<FloppyDrive> Collect(bool controllers) {
  std::vector<FloppyDrive> found, usb;
  EachBlockDevice([&](const BlockDeviceFacts& facts) {
    if (facts.devnode.empty()) return;
    FloppyDrive drive = DriveFromFacts(facts);
    if (IsFloppyDriverDisk(facts)) {
      if (controllers && AskFloppyDriver(&drive)) found.push_back(drive);
      return;
    }
    if (!IsUsbFloppyDrive(facts)) return;
    AskMedium(&drive);
    usb.push_back(drive);
  });
  const auto byPath = [](const FloppyDrive& a, const FloppyDrive& b) { return a.path < b.path; };
  std::sort(found.begin(), found.end(), byPath);
  std::sort(usb.begin(), usb.end(), byPath);
  found.insert(found.end(), usb.begin(), usb.end());
  return found;
}

}  // namespace

bool IsFloppyMediumSize(uint64_t bytes) {
  int count = 0;
  const MediumKind* kinds = MediumKinds(&count);
  for (int i = 0; i < count; ++i)
    if (kinds[i].bytes == bytes) return true;
  return false;
}

// udev's marks decide where udev has a record; a UFI interface is a floppy
// drive whatever its medium; without udev's record a removable USB disk
// holding a floppy-sized medium is one too (a drive of the SCSI subclass, or
// a virtual machine's stand-in), while an empty one cannot be told from a
// card reader.
bool IsUsbFloppyDrive(const BlockDeviceFacts& facts) {
  if (facts.partition || IsFloppyDriverDisk(facts) || !facts.onUsb) return false;
  if (Property(facts, "ID_TYPE") == "floppy" || Property(facts, "ID_DRIVE_FLOPPY") == "1") return true;
  if (facts.usbInterfaceSubclass == "04") return true;
  if (facts.udevKnown) return false;
  return facts.removable && IsFloppyMediumSize(facts.sizeBytes);
}

FloppyDrive DriveFromFacts(const BlockDeviceFacts& facts) {
  FloppyDrive drive;
  drive.path = facts.devnode;
  drive.kind = IsFloppyDriverDisk(facts) ? FloppyDrive::CONTROLLER
               : facts.onUsb             ? FloppyDrive::USB
                                         : FloppyDrive::OTHER;
  for (const std::string& link : facts.links)
    if (drive.byId.empty() && link.compare(0, 16, "/dev/disk/by-id/") == 0) drive.byId = link;
  drive.model = Property(facts, "ID_MODEL");
  if (drive.model.empty()) drive.model = facts.sysfsModel;
  drive.serial = Property(facts, "ID_SERIAL_SHORT");
  if (drive.serial.empty()) drive.serial = Property(facts, "ID_SERIAL");
  if (drive.serial.empty()) drive.serial = facts.sysfsSerial;
  drive.mediumBytes = facts.sizeBytes;
  return drive;
}

std::vector<FloppyDrive> DriveDiscovery::List() { return Collect(true); }

std::vector<FloppyDrive> DriveDiscovery::UsbDrives() { return Collect(false); }

int DriveDiscovery::FactsOfPath(const std::string& path, BlockDeviceFacts* facts) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return -1;
  Udev context(udev_new());
  if (!context) return -1;
  UdevDevice device(udev_device_new_from_devnum(context.get(), 'b', st.st_rdev));
  if (!device) return -1;
  *facts = FactsOf(device.get());
  facts->devnode = path;
  return 0;
}

int DriveDiscovery::DescribePath(const std::string& path, FloppyDrive* drive) {
  BlockDeviceFacts facts;
  if (FactsOfPath(path, &facts) != 0) return -1;
  *drive = DriveFromFacts(facts);
  if (drive->kind != FloppyDrive::CONTROLLER) AskMedium(drive);
  return 0;
}

}  // namespace dw
