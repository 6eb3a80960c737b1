// SPDX-License-Identifier: MIT
// bzip2 image files for tests, made and read with the same stdio stream
// calls and parameters as the jobs.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Containers.h"

namespace dw::test {

// Writes `prefix` (a stub, say), then `area` as one bzip2 stream, to `path`.
inline bool WriteCompressedImage(const std::string& path, const std::vector<unsigned char>& area,
                                 const std::string& prefix = "") {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  std::fwrite(prefix.data(), 1, prefix.size(), out);
  int error = 0;
  BZFILE* bz = OpenCompressedWriter(out, &error);
  bool ok = error == BZ_OK;
  for (size_t done = 0; ok && done < area.size(); done += 10240) {
    size_t n = area.size() - done < 10240 ? area.size() - done : 10240;
    BZ2_bzWrite(&error, bz, const_cast<unsigned char*>(area.data() + done), static_cast<int>(n));
    ok = error == BZ_OK;
  }
  BZ2_bzWriteClose(&error, bz, 0, nullptr, nullptr);
  return std::fclose(out) == 0 && ok && error == BZ_OK;
}

// Everything the stream at `offset` of `path` decompresses to.
inline std::vector<unsigned char> DecompressImage(const std::string& path, long offset = 0) {
  std::vector<unsigned char> out;
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return out;
  std::fseek(in, offset, SEEK_SET);
  int error = 0;
  BZFILE* bz = OpenCompressedReader(in, &error);
  if (error == BZ_OK) {
    unsigned char chunk[10240];
    for (;;) {
      int got = BZ2_bzRead(&error, bz, chunk, sizeof chunk);
      if (got > 0) out.insert(out.end(), chunk, chunk + got);
      if (error != BZ_OK) break;
    }
  }
  BZ2_bzReadClose(&error, bz);
  std::fclose(in);
  return out;
}

}  // namespace dw::test
