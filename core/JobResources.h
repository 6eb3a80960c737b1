// SPDX-License-Identifier: MIT
// What one transfer job has open: the device and the image, which is the
// input of a write (CImageReader) or the output of a read (CImageWriter).
// Release closes them in one fixed order: the device first, then the image;
// an output that has not taken its target's place is deleted. The jobs
// release on every way out: before the failure messages they show
// themselves, so that the drive is free and no partial image is left while
// the message waits for the user, and before their last status. The
// destructor does the same for whatever is still open.
#pragma once

#include <memory>

#include "FloppyDevice.h"

namespace dw {

template <typename Image>
struct JobResources {
  JobResources() = default;
  ~JobResources() { Release(); }
  JobResources(const JobResources&) = delete;
  JobResources& operator=(const JobResources&) = delete;

  void CloseDevice() {
    if (device) device->Close();
  }
  void Release() {
    CloseDevice();
    image.Close();
  }

  std::unique_ptr<FloppyDevice> device;
  Image image;
};

}  // namespace dw
