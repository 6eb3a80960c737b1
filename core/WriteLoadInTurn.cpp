// SPDX-License-Identifier: MIT
// The write job's medium detection and image load one after the other:
// diskhatch's, which has no room for the thread the other programs decode a
// compressed image on beside the detection (WriteLoadBeside.cpp).
#include "ImageArea.h"
#include "Jobs.h"

namespace dw {

int CWriteFloppyJob::DetectAndLoad() {
  if (DetectDisk() != 0) return IMAGE_LOAD_REFUSED;
  return LoadImageArea(job_, medium_, open_.image, environment_.OpenImageInput(), events_, &area_);
}

}  // namespace dw
