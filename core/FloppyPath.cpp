// SPDX-License-Identifier: MIT
#include "FloppyPath.h"

#include "TextCase.h"

namespace dw {

// Tests only how the text begins, so "b:/disk.img" gives 'B'; the 0 for other texts is what
// IsFloppyPath takes as false.
char FloppyDriveLetter(const std::string& path) {
  if (StartsWithNoCase(path, "A:")) return 'A';
  if (StartsWithNoCase(path, "B:")) return 'B';
  return 0;
}

bool IsFloppyPath(const std::string& path) { return FloppyDriveLetter(path) != 0; }

}  // namespace dw
