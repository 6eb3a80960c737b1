// SPDX-License-Identifier: MIT
#include "Containers.h"

#include <algorithm>
#include <cstring>

#include "Messages.h"
#include "Platform.h"

namespace dw {

namespace {

LinkedStubBytes g_linkedStub;

void ShowStubSourceFailed(const std::string& programPath, MessageSink& sink) {
  sink.ShowMessage(IDS_STUB_SOURCE_FAILED, FormatMessageId(IDS_STUB_SOURCE_FAILED, {programPath}), MsgIcon::Stop,
                   MsgButtons::Ok, MsgKind::StubSourceFailed);
}

// Both patterns are searched for in program files, so neither may appear in
// one as it is: the stub signature would be found in diskwright's own data
// before the real stub, the marker in the stub's data before the stream.
// They are kept with every byte raised by one and restored when used; the
// volatile bias keeps the compiler from folding them back into constants.
volatile unsigned char g_patternBias = 1;

// Bytes asked of the decompressor at a time.
constexpr size_t kDecodeRequest = 10240;

Pattern7 Restore(const Pattern7& stored) {
  Pattern7 pattern;
  const unsigned char bias = g_patternBias;
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<unsigned char>(stored[i] - bias);
  return pattern;
}

// One attempt to match `pattern` from the current position: bytes are read
// one at a time; the first byte that differs is consumed and ends the
// attempt. On a full match the stream is moved back to the pattern's first
// byte and true is returned. A read error ends the attempt with the
// stream's error flag set. `consumed`, when given, grows by the bytes the
// attempt took, so a scan knows its position without asking the system.
bool MatchAt(FILE* in, const Pattern7& pattern, long* consumed = nullptr) {
  long taken = 0;
  bool matched = true;
  for (unsigned char expected : pattern) {
    const int c = std::fgetc(in);
    if (c == EOF) {
      matched = false;
      break;
    }
    ++taken;
    if (static_cast<unsigned char>(c) != expected) {
      matched = false;
      break;
    }
  }
  if (consumed) *consumed += taken;
  return matched && std::fseek(in, -static_cast<long>(sizeof pattern), SEEK_CUR) == 0;
}

// "BZh" and a block size digit: the header every bzip2 stream begins with.
bool IsStreamHeader(const unsigned char* bytes) {
  return bytes[0] == 'B' && bytes[1] == 'Z' && bytes[2] == 'h' && bytes[3] >= '1' && bytes[3] <= '9';
}

}  // namespace

Pattern7 StubSignature() { return Restore({0x4E, 0x5B, 0x91, 0x01, 0x04, 0x01, 0x01}); }

Pattern7 StreamMarker() { return Restore({0x43, 0x5B, 0x69, 0x3A, 0x32, 0x42, 0x5A}); }

void SetLinkedStub(LinkedStubBytes stub) { g_linkedStub = stub; }

LinkedStubBytes LinkedStub() { return g_linkedStub; }

FILE* OpenStubSource(const std::string& programPath, MessageSink& sink) {
  if (g_linkedStub.size != 0 && programPath == OwnProgramPath()) {
    FILE* stub = OpenMemoryStream(g_linkedStub.data, g_linkedStub.size);
    if (!stub) ShowStubSourceFailed(programPath, sink);
    return stub;
  }
  FILE* program = std::fopen(programPath.c_str(), "rb");
  if (program && std::fseek(program, kStubScanStart, SEEK_SET) == 0) {
    // Without a signature the scan ends at the file's end and no stub is copied.
    const Pattern7 signature = StubSignature();
    while (!std::feof(program) && !std::ferror(program) && !MatchAt(program, signature)) {
    }
  }
  if (!program || std::ferror(program)) {
    if (program) std::fclose(program);
    ShowStubSourceFailed(programPath, sink);
    return nullptr;
  }
  std::clearerr(program);
  return program;
}

int CopyStub(FILE* program, FILE* out) {
  unsigned char items[16];
  for (;;) {
    size_t count = std::fread(items, 4, 4, program);
    if (count > 0 && std::fwrite(items, 4, count, out) != count) return STUB_WRITE_FAILED;
    if (count == 4) continue;
    // A short read is the end of the file, or a failure that must not pass for it.
    return std::ferror(program) ? STUB_READ_FAILED : STUB_COPIED;
  }
}

int FindStreamStart(FILE* in, MessageSink& sink) {
  // Each failed attempt consumes at least one byte, so the scan ends. A
  // marker must begin within the first 512 KB; an empty file or one without
  // a marker there holds no image, and nothing is written to the disk.
  // The position is asked of the stream once and then counted: a call per
  // attempt would cost a system call per byte of a stub.
  const Pattern7 marker = StreamMarker();
  long position = std::ftell(in);
  for (;;) {
    if (position < 0 || position >= kStreamScanLimit) break;
    if (MatchAt(in, marker, &position)) return STREAM_FOUND;
    if (std::ferror(in)) {
      sink.ShowMessage(IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED), MsgIcon::Stop, MsgButtons::Ok);
      return STREAM_UNREADABLE;
    }
    if (std::feof(in)) break;
  }
  sink.ShowMessage(IDS_NO_IMAGE_IN_EXE, MessageText(IDS_NO_IMAGE_IN_EXE), MsgIcon::Stop, MsgButtons::Ok);
  return STREAM_MISSING;
}

BZFILE* OpenCompressedWriter(FILE* out, int* bzError) {
  return BZ2_bzWriteOpen(bzError, out, kBzBlockSize, 0, kBzWorkFactor);
}

BZFILE* OpenCompressedReader(FILE* in, int* bzError) {
  return BZ2_bzReadOpen(bzError, in, 0, 0, nullptr, 0);
}

int CCompressedReader::Open(FILE* in) {
  Close();
  in_ = in;
  ended_ = false;
  int error = BZ_OK;
  bz_ = OpenCompressedReader(in, &error);
  if (error == BZ_OK) return 0;
  Close();
  return -1;
}

void CCompressedReader::Close() {
  if (bz_) {
    int ignored;
    BZ2_bzReadClose(&ignored, bz_);
  }
  bz_ = nullptr;
}

// After the end of a stream: the bytes the decompressor read beyond it, and
// as many more from the file as a header needs, decide whether another
// stream follows. 0 (with ended_ set when none does), or a failure result.
int CCompressedReader::NextStream() {
  int error = BZ_OK;
  void* unused = nullptr;
  int count = 0;
  BZ2_bzReadGetUnused(&error, bz_, &unused, &count);
  if (error != BZ_OK) return IMAGE_UNREADABLE;
  std::memcpy(unused_, unused, static_cast<size_t>(count));
  unusedCount_ = count;
  Close();
  if (unusedCount_ < 4) {
    unusedCount_ += static_cast<int>(std::fread(unused_ + unusedCount_, 1, static_cast<size_t>(4 - unusedCount_), in_));
    if (std::ferror(in_)) return IMAGE_UNREADABLE;
  }
  if (unusedCount_ < 4 || !IsStreamHeader(unused_)) {
    ended_ = true;
    return 0;
  }
  bz_ = BZ2_bzReadOpen(&error, in_, 0, 0, unused_, unusedCount_);
  if (error != BZ_OK) {
    Close();
    return IMAGE_UNREADABLE;
  }
  return 0;
}

long CCompressedReader::Read(unsigned char* buffer, int bytes) {
  for (;;) {
    if (ended_) return 0;
    if (!bz_) return IMAGE_UNREADABLE;
    int error = BZ_OK;
    int got = BZ2_bzRead(&error, bz_, buffer, bytes);
    if (error == BZ_OK) return got;
    if (error == BZ_IO_ERROR || error == BZ_MEM_ERROR) return IMAGE_UNREADABLE;
    if (error != BZ_STREAM_END) return IMAGE_DAMAGED;
    int next = NextStream();
    if (next != 0) return next;
    if (got > 0) return got;
    // An empty stream: go on with the next one, or end.
  }
}

int CCompressedReader::ReadExactly(unsigned char* buffer, uint32_t bytes) {
  for (uint32_t done = 0; done < bytes;) {
    const long got = Read(buffer + done, static_cast<int>(bytes - done));
    if (got <= 0) return -1;
    done += static_cast<uint32_t>(got);
  }
  return 0;
}

int DecodeImage(FILE* in, uint64_t limit, std::vector<unsigned char>* area) {
  area->assign(static_cast<size_t>(limit), 0);
  CCompressedReader reader;
  if (reader.Open(in) != 0) return IMAGE_UNREADABLE;
  size_t done = 0;
  long got = 0;
  while (done < area->size()) {
    const size_t wanted = std::min<size_t>(area->size() - done, kDecodeRequest);
    got = reader.Read(area->data() + done, static_cast<int>(wanted));
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  area->resize(done);
  if (got < 0) return static_cast<int>(got);
  if (got == 0 && done < limit) return IMAGE_OK;
  // The area is full: the data must end here, or the image is too long.
  // What follows is decoded for a while yet (into scratch space), so that
  // a stream damaged near its end is told apart from a longer image.
  unsigned char beyond[kDecodeRequest];
  for (uint64_t extra = 0; extra <= limit;) {
    got = reader.Read(beyond, static_cast<int>(sizeof beyond));
    if (got < 0) return static_cast<int>(got);
    if (got == 0) return extra == 0 ? IMAGE_OK : IMAGE_WRONG_SIZE;
    extra += static_cast<uint64_t>(got);
  }
  return IMAGE_WRONG_SIZE;
}

}  // namespace dw
