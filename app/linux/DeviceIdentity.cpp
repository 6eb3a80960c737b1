// SPDX-License-Identifier: MIT
#include "DeviceIdentity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>

namespace dw {

namespace {

std::string FirstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  if (!file || !std::getline(file, line)) return std::string();
  // sysfs pads some values (SCSI model names) with blanks.
  const size_t end = line.find_last_not_of(" \t\r");
  return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

// udev's record of the device: lines "E:KEY=VALUE" for its properties.
DeviceIdentity FromUdev(const std::string& record) {
  DeviceIdentity identity;
  std::ifstream file(record);
  std::string line, serial, shortSerial;
  while (std::getline(file, line)) {
    if (line.compare(0, 2, "E:") != 0) continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(2, equals - 2), value = line.substr(equals + 1);
    if (key == "ID_MODEL") identity.model = value;
    if (key == "ID_SERIAL_SHORT") shortSerial = value;
    if (key == "ID_SERIAL") serial = value;
  }
  identity.serial = shortSerial.empty() ? serial : shortSerial;
  return identity;
}

// sysfs: the disk's device folder has its model (SCSI and USB storage); the
// serial number is the USB device's, one of the folders above it.
DeviceIdentity FromSysfs(const std::string& deviceFolder) {
  DeviceIdentity identity;
  identity.model = FirstLine(deviceFolder + "/model");
  std::string folder = deviceFolder;
  for (int up = 0; up < 8 && identity.serial.empty(); ++up) {
    identity.serial = FirstLine(folder + "/serial");
    folder += "/..";
  }
  return identity;
}

}  // namespace

DeviceIdentity BlockDeviceIdentity(dev_t device, const std::string& root) {
  const std::string number = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  DeviceIdentity identity = FromUdev(root + "/run/udev/data/b" + number);
  const DeviceIdentity sysfs = FromSysfs(root + "/sys/dev/block/" + number + "/device");
  if (identity.model.empty()) identity.model = sysfs.model;
  if (identity.serial.empty()) identity.serial = sysfs.serial;
  return identity;
}

DeviceIdentity IdentityOfPath(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return DeviceIdentity();
  return BlockDeviceIdentity(st.st_rdev);
}

}  // namespace dw
