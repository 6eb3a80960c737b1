#include "Containers.h"

#include "Messages.h"

namespace dw {

const unsigned char kStubSignature[7] = {0x4D, 0x5A, 0x90, 0x00, 0x03, 0x00, 0x00};
const unsigned char kStreamMarker[7] = {0x42, 0x5A, 0x68, 0x39, 0x31, 0x41, 0x59};

namespace {

// One attempt to match `pattern` from the current position: bytes are read
// one at a time; the first byte that differs is consumed and ends the
// attempt. On a full match the stream is moved back to the pattern's first
// byte and true is returned.
bool MatchAt(FILE* in, const unsigned char (&pattern)[7]) {
  for (unsigned char expected : pattern) {
    int c = std::fgetc(in);
    if (c == EOF || static_cast<unsigned char>(c) != expected) return false;
  }
  return std::fseek(in, -static_cast<long>(sizeof pattern), SEEK_CUR) == 0;
}

// Copies the rest of `in` to `out` in reads of four 4-byte items, writing
// the whole items each read delivered. 0, or -1 when a write fails.
int CopyWholeItems(FILE* in, FILE* out) {
  unsigned char items[16];
  for (;;) {
    size_t count = std::fread(items, 4, 4, in);
    if (count == 0) return 0;
    if (std::fwrite(items, 4, count, out) != count) return -1;
  }
}

}  // namespace

int OpenStubCopy(const std::string& programPath, const std::string& outputPath, FILE** out, MessageSink& sink) {
  *out = nullptr;
  FILE* program = std::fopen(programPath.c_str(), "rb");
  if (!program) {
    sink.ShowMessage(IDS_STUB_SOURCE_FAILED, FormatMessageId(IDS_STUB_SOURCE_FAILED, {programPath}), MsgIcon::Stop,
                     MsgButtons::Ok);
    return -1;
  }
  // Without a signature the scan ends at the file's end and no stub is copied.
  if (std::fseek(program, kStubScanStart, SEEK_SET) == 0) {
    while (!std::feof(program) && !MatchAt(program, kStubSignature)) {
    }
  }
  std::clearerr(program);

  FILE* output = std::fopen(outputPath.c_str(), "wb");
  if (!output) {
    std::fclose(program);
    sink.ShowMessage(IDS_CREATE_FAILED, FormatMessageId(IDS_CREATE_FAILED, {outputPath}), MsgIcon::Stop,
                     MsgButtons::Ok);
    return -1;
  }
  int copied = CopyWholeItems(program, output);
  std::fclose(program);
  if (copied != 0) {
    std::fclose(output);
    sink.ShowMessage(IDS_CREATE_FAILED, FormatMessageId(IDS_CREATE_FAILED, {outputPath}), MsgIcon::Stop,
                     MsgButtons::Ok);
    return -1;
  }
  *out = output;
  return 0;
}

int FindStreamStart(FILE* in, MessageSink& sink) {
  // Each failed attempt consumes at least one byte, so the scan ends. A
  // marker must begin within the first 512 KB; an empty file or one without
  // a marker there holds no image, and nothing is written to the disk.
  for (;;) {
    long position = std::ftell(in);
    if (position < 0 || position >= kStreamScanLimit) break;
    if (MatchAt(in, kStreamMarker)) return 0;
    if (std::feof(in)) break;
  }
  sink.ShowMessage(IDS_NO_IMAGE_IN_EXE, MessageText(IDS_NO_IMAGE_IN_EXE), MsgIcon::Stop, MsgButtons::Ok);
  return -1;
}

BZFILE* OpenCompressedWriter(FILE* out, int* bzError) {
  return BZ2_bzWriteOpen(bzError, out, kBzBlockSize, 0, kBzWorkFactor);
}

BZFILE* OpenCompressedReader(FILE* in, int* bzError) {
  return BZ2_bzReadOpen(bzError, in, 0, 0, nullptr, 0);
}

}  // namespace dw
