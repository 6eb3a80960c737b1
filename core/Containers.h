// SPDX-License-Identifier: MIT
// The compressed containers: .imz is one bzip2 stream (block size 9) of the
// sector area followed by the trailer; .exe is the diskhatch stub, the same
// stream and the trailer. The Windows program carries the stub at the end of
// its own executable file, found there by its header signature; the Linux
// program links it in as read-only data and copies it from memory.
#pragma once

#include <bzlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

// The stub a program carries in its own memory (linked into its read-only
// data), registered once at start before any job runs.
struct LinkedStubBytes {
  const unsigned char* data = nullptr;
  size_t size = 0;
};
void SetLinkedStub(LinkedStubBytes stub);
// Empty when the running program carries no stub in memory.
LinkedStubBytes LinkedStub();

// Opens the stub source and positions it on the stub. For the running
// program's own path, when it carries a linked stub, that stub in memory
// (the file may have been replaced or removed since the start, as by an
// upgrade). Otherwise the file `programPath`, on the first signature at or
// after offset 1024 (at the end of the file when there is none). Shows
// IDS_STUB_SOURCE_FAILED and returns nullptr when the source cannot be opened or read.
FILE* OpenStubSource(const std::string& programPath, MessageSink& sink);

// Results of CopyStub.
enum StubCopyResult { STUB_COPIED = 0, STUB_READ_FAILED = -1, STUB_WRITE_FAILED = -2 };

// Copies the rest of `program` to `out` in whole 4-byte items. Shows nothing.
int CopyStub(FILE* program, FILE* out);

// Results of FindStreamStart.
enum StreamScanResult { STREAM_FOUND = 0, STREAM_UNREADABLE = -1, STREAM_MISSING = -2 };

// Positions `in` on the first byte of the stream marker, scanning from its
// current position within the first 512 KB. Shows IDS_NO_IMAGE_IN_EXE and returns
// STREAM_MISSING when the file holds no image, IDS_READ_IMAGE_FAILED and STREAM_UNREADABLE
// when it cannot be read.
int FindStreamStart(FILE* in, MessageSink& sink);

// bzip2 stdio stream calls with the parameters every image uses.
BZFILE* OpenCompressedWriter(FILE* out, int* bzError);
BZFILE* OpenCompressedReader(FILE* in, int* bzError);

// Outcomes of reading and checking the compressed data of an image.
enum ImageCheck {
  IMAGE_OK = 0,
  IMAGE_UNREADABLE = -1,  // the file cannot be read (or memory ran out)
  IMAGE_DAMAGED = -2,     // a bad block, a broken or truncated stream
  IMAGE_WRONG_SIZE = -3,  // decodes properly, but not to the size asked for
};

// Decodes the compressed data of an image from the current position of a
// stdio stream: one bzip2 stream after the other, as `bzip2 -d` does, for as
// long as the bytes after a stream's end begin another stream header. What
// follows the last stream (the description trailer) is left alone.
class CCompressedReader {
 public:
  CCompressedReader() = default;
  ~CCompressedReader() { Close(); }
  CCompressedReader(const CCompressedReader&) = delete;
  CCompressedReader& operator=(const CCompressedReader&) = delete;

  // 0, or -1 when the first stream cannot be opened.
  int Open(FILE* in);
  // Up to `bytes` decoded bytes: the count, 0 after the proper end of the
  // last stream, or IMAGE_UNREADABLE / IMAGE_DAMAGED.
  long Read(unsigned char* buffer, int bytes);
  // Exactly `bytes` decoded bytes: 0, or -1 when the data ends before them
  // or cannot be decoded.
  int ReadExactly(unsigned char* buffer, uint32_t bytes);
  void Close();

 private:
  int NextStream();

  FILE* in_ = nullptr;
  BZFILE* bz_ = nullptr;
  bool ended_ = false;
  unsigned char unused_[BZ_MAX_UNUSED];
  int unusedCount_ = 0;
};

// Decodes the compressed data of an image from the current position of `in`
// into `area`, which ends up holding what it decoded: at most `limit` bytes.
// IMAGE_OK when the last stream ends properly within them, IMAGE_WRONG_SIZE
// when the data goes on past `limit`, IMAGE_DAMAGED when it is damaged
// within them or within as many bytes again (beyond those, the rest is not
// decoded), IMAGE_UNREADABLE when the file cannot be read. The stream is
// left where decoding stopped.
int DecodeImage(FILE* in, uint64_t limit, std::vector<unsigned char>* area);

}  // namespace dw
