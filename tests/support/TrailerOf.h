// SPDX-License-Identifier: MIT
// What the trailer reader finds in a file, for tests that check an image's trailer.
#pragma once

#include <string>

#include "DescriptionTrailer.h"
#include "RecordingSink.h"

namespace dw::test {

struct TrailerContent {
  int result;
  std::string description;
  int sectorsPerTrack;
};

inline TrailerContent TrailerOf(const std::string& path) {
  RecordingSink sink;
  TrailerContent content{0, "", 0};
  content.result = ReadDescriptionTrailer(path, &content.description, &content.sectorsPerTrack, sink);
  return content;
}

}  // namespace dw::test
