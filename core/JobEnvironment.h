// SPDX-License-Identifier: MIT
// What a job takes from the world around it: the device of a drive, the
// image a write reads when its starter opens it, the program the stub is
// copied from, and the clock. The platform's own unless a starter (diskhatch,
// a test) says otherwise.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "FloppyDevice.h"
#include "Platform.h"

namespace dw {

class JobEnvironment {
 public:
  virtual ~JobEnvironment() = default;
  virtual std::unique_ptr<FloppyDevice> CreateDevice(const std::string& drive) { return CreateFloppyDevice(drive); }
  // The image a write job reads, when the starter opens it itself (for
  // reading, without text translation): the stub opens its own file by its
  // Unicode name. nullptr: the job opens the image path it was given.
  virtual FILE* OpenImageInput() { return nullptr; }
  // The executable the self-extracting stub is copied from.
  virtual std::string StubSourcePath() { return OwnProgramPath(); }
  // Wall-clock seconds, for the rate text.
  virtual long long Now() { return WallClockSeconds(); }
};

}  // namespace dw
