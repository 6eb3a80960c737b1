// SPDX-License-Identifier: MIT
#include "ControlCharacters.h"

#include <unistd.h>

#include "Messages.h"

namespace dw {

namespace {

std::string HexByte(unsigned char c) {
  const char* digits = "0123456789abcdef";
  return std::string{digits[c >> 4], digits[c & 15]};
}

}  // namespace

// Bytes from 0x80 up pass unchanged unless they form a C1 pair, so accented letters in UTF-8 stay
// readable. The length check keeps a C2 at the very end from reading past the text.
std::string EscapeControlCharacters(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // C1 controls as UTF-8 (C2 80 to C2 9F) start escape sequences too.
    const bool c1 = c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
    if (c >= 0x20 && c != 0x7F && c != '\\' && !c1) {
      out += static_cast<char>(c);
      continue;
    }
    const unsigned char shown = c1 ? static_cast<unsigned char>(text[++i]) : c;
    // Doubled, so that a literal \x1b in the text cannot be taken for an escaped ESC byte.
    if (c == '\\') {
      out += "\\\\";
    } else {
      out += FormatText(c1 ? "\\u00%s" : "\\x%s", {HexByte(shown)});
    }
  }
  return out;
}

std::string ForStandardOutput(const std::string& text) {
  return isatty(STDOUT_FILENO) ? EscapeControlCharacters(text) : text;
}

std::string ForStandardError(const std::string& text) {
  if (!isatty(STDERR_FILENO)) return text;
  std::string out;
  // The piece after the last line break may be empty, so "a\n" comes out with exactly one break.
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    out += EscapeControlCharacters(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return out;
    out += '\n';
    start = end + 1;
  }
}

}  // namespace dw
