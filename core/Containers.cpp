#include "Containers.h"

#include "Messages.h"

namespace dw {

namespace {

// Both patterns are searched for in program files, so neither may appear in
// one as it is: the stub signature would be found in diskwright's own data
// before the real stub, the marker in the stub's data before the stream.
// They are kept with every byte raised by one and restored when used; the
// volatile bias keeps the compiler from folding them back into constants.
volatile unsigned char g_patternBias = 1;

Pattern7 Restore(const Pattern7& stored) {
  Pattern7 pattern;
  const unsigned char bias = g_patternBias;
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<unsigned char>(stored[i] - bias);
  return pattern;
}

// One attempt to match `pattern` from the current position: bytes are read
// one at a time; the first byte that differs is consumed and ends the
// attempt. On a full match the stream is moved back to the pattern's first
// byte and true is returned.
bool MatchAt(FILE* in, const Pattern7& pattern) {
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

Pattern7 StubSignature() { return Restore({0x4E, 0x5B, 0x91, 0x01, 0x04, 0x01, 0x01}); }

Pattern7 StreamMarker() { return Restore({0x43, 0x5B, 0x69, 0x3A, 0x32, 0x42, 0x5A}); }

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
    const Pattern7 signature = StubSignature();
    while (!std::feof(program) && !MatchAt(program, signature)) {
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
  const Pattern7 marker = StreamMarker();
  for (;;) {
    long position = std::ftell(in);
    if (position < 0 || position >= kStreamScanLimit) break;
    if (MatchAt(in, marker)) return 0;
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
