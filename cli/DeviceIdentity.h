// SPDX-License-Identifier: MIT
// Which drive a job used, for the job record: the model and serial number
// of a block device (a USB floppy drive) where the system knows them, from
// udev through libudev where udev has a record of the device, else from
// sysfs (libudev reads it too, without udev running).
#pragma once

#include <string>

namespace dw {

struct DeviceIdentity {
  std::string model;   // empty when not known
  std::string serial;  // empty when not known
};

// The identity of whatever `path` is: empty for anything but a block device.
DeviceIdentity IdentityOfPath(const std::string& path);

}  // namespace dw
