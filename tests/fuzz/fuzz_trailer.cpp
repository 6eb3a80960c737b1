// SPDX-License-Identifier: MIT
// The trailer reader on arbitrary files and blocks.
#include <cstddef>
#include <cstdint>

#include "DescriptionTrailer.h"
#include "FuzzSupport.h"

// Feeds the input to the block parser, then through a scratch file to the file reader, and traps
// if a description exceeds 1024 bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dw::fuzz::QuietSink sink;
  std::string description;
  int sectors = 0;
  // Capping at 4096 keeps the size within int.
  dw::ParseDescriptionTrailer(reinterpret_cast<const char*>(data), static_cast<int>(size > 4096 ? 4096 : size),
                              &description, &sectors, sink);
  if (description.size() > 1024) __builtin_trap();
  if (dw::fuzz::WriteScratch(data, size)) {
    dw::ReadDescriptionTrailer(dw::fuzz::ScratchPath(), &description, &sectors, sink);
    if (description.size() > 1024) __builtin_trap();
  }
  return 0;
}
