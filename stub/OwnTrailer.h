// SPDX-License-Identifier: MIT
// diskhatch's reader of the description trailer at the end of its own file.
// It knows only the current trailer layout and checks no version number.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace dw {

struct OwnTrailer {
  std::string description;      // empty when there is none
  int32_t sectorsPerTrack = 0;  // 0 when the trailer or the field is absent
};

// Reads the last 1024 bytes of `path`, or of the open `file` (left open).
// Every failure leaves the defaults.
OwnTrailer ReadOwnTrailer(const std::string& path);
OwnTrailer ReadOwnTrailer(FILE* file);

// The same on a 1024-byte block already read (zero-filled past what the
// file held): a block beginning with "[FileVersion " read by
// ParseTrailerFields, whatever its version number.
OwnTrailer ParseOwnTrailer(const char (&block)[1024]);

}  // namespace dw
