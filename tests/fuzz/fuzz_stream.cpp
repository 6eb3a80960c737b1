// SPDX-License-Identifier: MIT
// Finding the stream in an .exe, checking and decompressing arbitrary bytes
// the way the write job does: always ends, never overflows.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Containers.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!dw::fuzz::WriteScratch(data, size)) return 0;
  FILE* in = std::fopen(dw::fuzz::ScratchPath().c_str(), "rb");
  if (!in) return 0;
  dw::fuzz::QuietSink sink;
  if (dw::FindStreamStart(in, sink) != 0) std::rewind(in);
  static unsigned char chunk[10240];
  const long start = std::ftell(in);
  std::vector<unsigned char> area;
  dw::DecodeImage(in, 1474560, &area);
  std::fseek(in, start, SEEK_SET);
  dw::CCompressedReader reader;
  if (reader.Open(in) == 0) {
    for (int pass = 0; pass < 400 && reader.Read(chunk, sizeof chunk) > 0; ++pass) {
    }
  }
  std::fclose(in);
  return 0;
}
