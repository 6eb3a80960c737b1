#include "OwnTrailer.h"

#include <cstdio>
#include <cstring>

namespace dw {

namespace {

constexpr long kBlockSize = 1024;

// The decimal number at `p`: an optional sign, then leading digits; 0 when
// there are none.
int32_t LeadingNumber(const char* p) {
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > INT32_MAX) value = INT32_MAX;  // far beyond any medium; keeps the value in range
  }
  return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace

OwnTrailer ParseOwnTrailer(const char (&block)[1024]) {
  OwnTrailer trailer;
  if (std::memcmp(block, "[FileVersion ", 13) != 0) return trailer;
  // The text ends at the first NUL byte or at the end of the block.
  const std::string text(block, strnlen(block, sizeof block));
  const size_t description = text.find("[Description ");
  if (description != std::string::npos) {
    const size_t start = description + 13;
    const size_t end = text.find('\x01', start);
    if (end != std::string::npos) trailer.description = text.substr(start, end - start);
  }
  const size_t sectors = text.find("[SectorsPerTrack ");
  if (sectors != std::string::npos) trailer.sectorsPerTrack = LeadingNumber(text.c_str() + sectors + 17);
  return trailer;
}

OwnTrailer ReadOwnTrailer(FILE* file) {
  if (!file) return OwnTrailer();
  char block[kBlockSize] = {};
  size_t got = 0;
  if (std::fseek(file, -kBlockSize, SEEK_END) == 0) got = std::fread(block, 1, sizeof block, file);
  if (got == 0) return OwnTrailer();
  return ParseOwnTrailer(block);
}

OwnTrailer ReadOwnTrailer(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return OwnTrailer();
  const OwnTrailer trailer = ReadOwnTrailer(file);
  std::fclose(file);
  return trailer;
}

}  // namespace dw
