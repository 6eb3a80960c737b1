#include "FileNames.h"

namespace dw {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool HasExtension(const std::string& name, const char* ext) {
  const size_t n = 4;
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (LowerAscii(name[name.size() - n + i]) != LowerAscii(ext[i])) return false;
  return true;
}

}  // namespace dw
