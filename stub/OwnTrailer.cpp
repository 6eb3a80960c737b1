// SPDX-License-Identifier: MIT
#include "OwnTrailer.h"

#include <cstdio>

#include "DescriptionTrailer.h"

namespace dw {

namespace {

constexpr long kBlockSize = 1024;

}  // namespace

OwnTrailer ParseOwnTrailer(const char (&block)[1024]) {
  OwnTrailer trailer;
  if (!HasDescriptionTrailer(block, sizeof block)) return trailer;
  // diskwright's own rule for the current layout; no version check here.
  TrailerFields fields = ParseTrailerFields(block, sizeof block);
  trailer.description.swap(fields.description);
  trailer.sectorsPerTrack = fields.sectorsPerTrack;
  return trailer;
}

OwnTrailer ReadOwnTrailer(FILE* file) {
  if (!file) return OwnTrailer();
  // Zeroed first, so a read that returns fewer than 1024 bytes is followed by zeros and the parser
  // sees no leftover stack contents.
  char block[kBlockSize] = {};
  size_t got = 0;
  // The seek fails on a file shorter than 1024 bytes; got then stays 0 and the caller gets the
  // defaults. On success the caller's file position has moved.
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
