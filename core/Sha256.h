// SPDX-License-Identifier: MIT
// The SHA-256 of a sector area, through nettle (Debian's libnettle; for
// Windows cross-built from its source): the fixity value the closing lines,
// --info, the rescue map and the job records give, the same for every form
// of an image and for the disk itself.
#pragma once

#include <nettle/sha2.h>

#include <cstddef>
#include <string>

namespace dw {

class CSha256 {
 public:
  CSha256() { Reset(); }
  void Reset();
  void Update(const unsigned char* bytes, size_t count);
  // The digest of everything given since the last Reset, in lower-case
  // hexadecimal; the context starts afresh.
  std::string HexDigest();

 private:
  sha256_ctx context_;
};

// The SHA-256 of `count` bytes, in lower-case hexadecimal.
std::string Sha256Hex(const unsigned char* bytes, size_t count);

}  // namespace dw
