// Finding the stream in an .exe, checking and decompressing arbitrary bytes
// the way the write job does: always ends, never overflows.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "Containers.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!dw::fuzz::WriteScratch(data, size)) return 0;
  FILE* in = std::fopen(dw::fuzz::ScratchPath().c_str(), "rb");
  if (!in) return 0;
  dw::fuzz::QuietSink sink;
  if (dw::FindStreamStart(in, sink) != 0) std::rewind(in);
  static unsigned char chunk[10240];
  dw::CheckCompressedImage(in, 1474560, chunk, sizeof chunk);
  dw::CCompressedReader reader;
  if (reader.Open(in) == 0) {
    for (int pass = 0; pass < 400 && reader.Read(chunk, sizeof chunk) > 0; ++pass) {
    }
  }
  std::fclose(in);
  return 0;
}
