// SPDX-License-Identifier: MIT
// Which drive a job used, for the job record: the model and serial number
// of a block device (a USB floppy drive) where the system knows them, from
// udev's database when udev runs, else from sysfs. Nothing here needs udev.
#pragma once

#include <sys/types.h>

#include <string>

namespace dw {

struct DeviceIdentity {
  std::string model;   // empty when not known
  std::string serial;  // empty when not known
};

// The identity of the block device `device` (its major and minor number).
// `root` is prepended to /run/udev and /sys (a test's own tree; "" for the
// system's).
DeviceIdentity BlockDeviceIdentity(dev_t device, const std::string& root = "");

// The identity of whatever `path` is: empty for anything but a block device.
DeviceIdentity IdentityOfPath(const std::string& path);

}  // namespace dw
