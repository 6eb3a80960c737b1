// SPDX-License-Identifier: MIT
#include "FileNames.h"

#include "TextCase.h"

namespace dw {

// Judges a name by its last four or first two characters, ignoring case; `ext` must be four
// characters long, dot included, to match.
bool HasExtension(const std::string& name, const char* ext) {
  const size_t n = 4;
  return name.size() >= n && EqualsNoCase(name.substr(name.size() - n), ext);
}

char FloppyDriveLetter(const std::string& path) {
  if (StartsWithNoCase(path, "A:")) return 'A';
  if (StartsWithNoCase(path, "B:")) return 'B';
  return 0;
}

bool IsFloppyPath(const std::string& path) { return FloppyDriveLetter(path) != 0; }

}  // namespace dw
