// SPDX-License-Identifier: MIT
// Text compared without regard to letter case, as the switches, the link
// schemes and the drive letters are: ASCII letters only, so the result never
// depends on a locale or a code page.
#pragma once

#include <cstddef>
#include <string>

namespace dw {

// `c` with A to Z turned into a to z; every other byte as it is.
char LowerAscii(char c);
// True when `text` begins with `prefix`, letters of either in either case.
bool StartsWithNoCase(const std::string& text, const char* prefix);
// True when `text` and `other` are the same but for the case of their letters.
bool EqualsNoCase(const std::string& text, const char* other);
// `count` bytes as lower-case hexadecimal, two digits a byte (a digest).
std::string LowerHex(const unsigned char* bytes, size_t count);

}  // namespace dw
