// SPDX-License-Identifier: MIT
#include "TextCase.h"

#include <cstring>

namespace dw {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  for (std::string::size_type i = 0; prefix[i]; ++i) {
    // A text shorter than the prefix fails here; an empty prefix never enters the loop and matches
    // every text.
    if (i >= text.size()) return false;
    if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
  }
  return true;
}

bool EqualsNoCase(const std::string& text, const char* other) {
  // With equal lengths, the prefix test covers the whole text.
  return text.size() == std::strlen(other) && StartsWithNoCase(text, other);
}

std::string LowerHex(const unsigned char* bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < count; ++i) {
    // The high four bits come first, so 0x3A gives "3a"; unsigned bytes keep both indexes within 0
    // to 15.
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 15];
  }
  return hex;
}

}  // namespace dw
