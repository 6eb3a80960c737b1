// The compressed containers: .imz is one bzip2 stream (block size 9) of the
// sector area followed by the trailer; .exe is the diskhatch stub, the same
// stream and the trailer. The stub comes from the end of the program's own
// executable file, found by its header signature.
#pragma once

#include <bzlib.h>

#include <array>
#include <cstdio>
#include <string>

#include "MessageSink.h"

namespace dw {

constexpr long kStubScanStart = 1024;
constexpr long kStreamScanLimit = 0x80000;
constexpr int kBzBlockSize = 9;
constexpr int kBzWorkFactor = 30;

using Pattern7 = std::array<unsigned char, 7>;

// 4D 5A 90 00 03 00 00: the first bytes of the stub's executable header.
Pattern7 StubSignature();
// "BZh91AY": a block-size-9 stream header and the start of its first block.
Pattern7 StreamMarker();

// Creates `outputPath` and fills it with the stub found in `programPath`
// (from the first signature at or after offset 1024 to the end, in whole
// 4-byte items). On success *out is the open output stream, positioned after
// the stub. Shows 57681 (program file) or 105 (output) and returns -1.
int OpenStubCopy(const std::string& programPath, const std::string& outputPath, FILE** out, MessageSink& sink);

// Positions `in` on the first byte of the stream marker, scanning from its
// current position within the first 512 KB. Shows 57669 and returns -1 when
// the file holds no image.
int FindStreamStart(FILE* in, MessageSink& sink);

// bzip2 stdio stream calls with the parameters every image uses.
BZFILE* OpenCompressedWriter(FILE* out, int* bzError);
BZFILE* OpenCompressedReader(FILE* in, int* bzError);

}  // namespace dw
