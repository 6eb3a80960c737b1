// SPDX-License-Identifier: MIT
#include "DeviceIdentity.h"

#include "DriveDiscovery.h"

namespace dw {

DeviceIdentity IdentityOfPath(const std::string& path) {
  BlockDeviceFacts facts;
  // When the facts cannot be had, both strings stay empty, which the caller sees as not known,
  // without an error.
  if (DriveDiscovery::FactsOfPath(path, &facts) != 0) return DeviceIdentity();
  const FloppyDrive drive = DriveFromFacts(facts);
  return DeviceIdentity{drive.model, drive.serial};
}

}  // namespace dw
