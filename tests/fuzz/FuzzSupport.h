// SPDX-License-Identifier: MIT
// Shared pieces of the fuzz targets: a sink that answers every question No,
// and a scratch file holding the input.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "MessageSink.h"

namespace dw::fuzz {

class QuietSink : public MessageSink {
 public:
  MsgAnswer Show(const Message& message) override {
    const MsgButtons buttons = message.buttons;
    return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
  }
};

// A per-process scratch file rewritten with each input.
inline const std::string& ScratchPath() {
  const char* dir = std::getenv("TMPDIR");
  static const std::string path =
      std::string(dir && *dir ? dir : "/tmp") + "/dw-fuzz-" + std::to_string(getpid()) + ".bin";
  return path;
}

inline bool WriteScratch(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(ScratchPath().c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace dw::fuzz
