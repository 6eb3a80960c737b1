// SPDX-License-Identifier: MIT
#include "FileNames.h"

#include "TextCase.h"

namespace dw {

bool HasExtension(const std::string& name, const char* ext) {
  const size_t n = 4;
  return name.size() >= n && EqualsNoCase(name.substr(name.size() - n), ext);
}

}  // namespace dw
