// Finding the stream in an .exe and decompressing arbitrary bytes the way
// the write job reads them: always ends, never overflows.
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
  int error = 0;
  BZFILE* bz = dw::OpenCompressedReader(in, &error);
  if (error == BZ_OK) {
    static unsigned char chunk[10240];
    long total = 0;
    for (int pass = 0; pass < 400; ++pass) {
      int got = BZ2_bzRead(&error, bz, chunk, sizeof chunk);
      if (error == BZ_IO_ERROR || got <= 0) break;
      total += got;
      if (error != BZ_OK) break;
    }
    (void)total;
    BZ2_bzReadClose(&error, bz);
  }
  std::fclose(in);
  return 0;
}
