// SPDX-License-Identifier: MIT
#include "FileChecks.h"

#include <sys/stat.h>

namespace dw {

// Sorts a path into a FileState by stat; whatever makes stat fail counts as FILE_MISSING.
int RegularFileState(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return FILE_MISSING;
  return S_ISREG(st.st_mode) ? FILE_REGULAR : FILE_NOT_REGULAR;
}

}  // namespace dw
