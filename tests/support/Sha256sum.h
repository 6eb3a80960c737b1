// SPDX-License-Identifier: MIT
// The SHA-256 of some bytes as the coreutils program sha256sum computes it,
// so that the program's own values are checked against another
// implementation.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "TempDir.h"

namespace dw::test {

inline std::string Sha256sumOfFile(const std::string& path) {
  const std::string command = "sha256sum '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "sha256sum did not run";
  char hex[65] = {};
  const size_t got = std::fread(hex, 1, 64, pipe);
  pclose(pipe);
  return got == 64 ? std::string(hex, 64) : "sha256sum failed";
}

inline std::string Sha256sum(const std::vector<unsigned char>& bytes) {
  TempDir dir;
  WriteFileBytes(dir / "bytes", bytes);
  return Sha256sumOfFile(dir / "bytes");
}

}  // namespace dw::test
