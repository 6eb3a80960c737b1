// SPDX-License-Identifier: MIT
#include "ImageReader.h"

#include <sys/stat.h>

#include <algorithm>

#include "DescriptionTrailer.h"
#include "FileChecks.h"
#include "FileNames.h"
#include "Messages.h"

namespace dw {

namespace {

// Opens an image, places the file where its sector area begins, and reads that area into memory by
// decoding or by a plain read. Open must succeed before either read method, since both use the
// file it left in `file_`. A compressed image is decoded from the current file position, so
// whatever runs between Open and the read has to preserve that position. Plain images are measured
// and repositioned by the read itself.
bool IsOpenRegularFile(FILE* file) {
  struct stat st;
  return fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
}

int ShowOpenFailed(const std::string& path, MessageSink& sink) {
  sink.ShowMessage(IDS_OPEN_FAILED, FormatMessageId(IDS_OPEN_FAILED, {path}), MsgIcon::Stop, MsgButtons::Ok,
                   MsgKind::ImageOpenFailed);
  return IMAGE_OPEN_FAILED;
}

// True when the file begins with the stub's header signature; leaves the
// position as it found it.
bool StartsWithStub(FILE* file) {
  const long position = std::ftell(file);
  const Pattern7 signature = StubSignature();
  unsigned char start[sizeof signature];
  const bool read = std::fseek(file, 0, SEEK_SET) == 0 && std::fread(start, 1, sizeof start, file) == sizeof start;
  const bool found = read && std::equal(signature.begin(), signature.end(), start);
  // A file shorter than the signature leaves the end-of-file mark set; it is cleared and the
  // position put back, because decoding starts from there.
  std::clearerr(file);
  std::fseek(file, position, SEEK_SET);
  return found;
}

}  // namespace

int CImageReader::Open(const std::string& path, bool compressed, MessageSink& sink, FILE* opened) {
  // Drops an image still open from an earlier call, so that one reader can serve several images.
  // From here on a file passed as `opened` belongs to the reader and is closed on the failure
  // paths too.
  Close();
  compressed_ = compressed;
  file_ = opened;
  // Asked before opening, and of the open file again in case the name was
  // replaced in between.
  const int state = file_ ? FILE_REGULAR : RegularFileState(path);
  if (state == FILE_NOT_REGULAR) return IMAGE_NOT_REGULAR;
  if (state == FILE_REGULAR && !file_) file_ = std::fopen(path.c_str(), "rb");
  // Reached without a file when the path check found neither kind of file or when fopen failed;
  // both get the same message.
  if (!file_) return ShowOpenFailed(path, sink);
  if (!IsOpenRegularFile(file_)) {
    Close();
    return IMAGE_NOT_REGULAR;
  }
  if (!compressed || !HasExtension(path, ".exe")) return IMAGE_OPENED;
  const int found = FindStreamStart(file_, sink);
  if (found == STREAM_FOUND) {
    // A stream at position 0 has nothing in front of it, so the signature is looked for only when
    // the stream starts later.
    hasStub_ = std::ftell(file_) > 0 && StartsWithStub(file_);
    return IMAGE_OPENED;
  }
  Close();
  return found == STREAM_MISSING ? IMAGE_NO_STREAM : IMAGE_OPEN_FAILED;
}

int CImageReader::ReadSectorArea(uint64_t bytes, std::vector<unsigned char>* area) {
  if (compressed_) {
    const int decoded = DecodeImage(file_, bytes, area);
    // A stream can decode without error and still be of another length than the medium.
    if (decoded == IMAGE_OK && area->size() != bytes) return IMAGE_WRONG_SIZE;
    return decoded;
  }
  long size = 0;
  if (PlainSize(&size) != 0) return IMAGE_UNREADABLE;
  // A plain image is the medium's sectors, optionally followed by a trailer.
  const long medium = static_cast<long>(bytes);
  // The trailer is looked for only at this exact length. For a 737280-byte medium, a file of
  // 737280 + kTrailerSize bytes counts as 737280 if its last block is a trailer; otherwise it
  // keeps its full length and is refused below.
  if (size == medium + kTrailerSize) {
    char block[kTrailerSize];
    if (std::fseek(file_, medium, SEEK_SET) != 0 || std::fread(block, 1, sizeof block, file_) != sizeof block)
      return IMAGE_UNREADABLE;
    if (HasDescriptionTrailer(block, kTrailerSize)) size = medium;
  }
  if (size != medium) return IMAGE_WRONG_SIZE;
  return ReadPlain(bytes, area);
}

int CImageReader::ReadAnySectorArea(std::vector<unsigned char>* area) {
  if (compressed_) return DecodeImage(file_, kMaxSectorArea, area);
  long size = 0;
  if (PlainSize(&size) != 0) return IMAGE_UNREADABLE;
  if (size >= kTrailerSize) {
    char block[kTrailerSize];
    if (std::fseek(file_, size - kTrailerSize, SEEK_SET) != 0 ||
        std::fread(block, 1, sizeof block, file_) != sizeof block)
      return IMAGE_UNREADABLE;
    if (HasDescriptionTrailer(block, kTrailerSize)) size -= kTrailerSize;
  }
  // Compared after the trailer is taken off, so an image of exactly kMaxSectorArea bytes passes
  // with or without one.
  if (static_cast<uint64_t>(size) > kMaxSectorArea) return IMAGE_WRONG_SIZE;
  return ReadPlain(static_cast<uint64_t>(size), area);
}

// The size of the open plain image's file. 0, or -1.
int CImageReader::PlainSize(long* size) {
  if (std::fseek(file_, 0, SEEK_END) != 0) return -1;
  *size = std::ftell(file_);
  return *size < 0 ? -1 : 0;
}

// The first `bytes` of the file, which has been measured to hold them.
int CImageReader::ReadPlain(uint64_t bytes, std::vector<unsigned char>* area) {
  area->assign(static_cast<size_t>(bytes), 0);
  if (std::fseek(file_, 0, SEEK_SET) != 0) return IMAGE_UNREADABLE;
  // A short read is an error even though the buffer is already full-sized. An empty file gives 0
  // on both sides and so IMAGE_OK with an empty area.
  if (std::fread(area->data(), 1, area->size(), file_) != area->size()) return IMAGE_UNREADABLE;
  return IMAGE_OK;
}

void CImageReader::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  hasStub_ = false;
}

}  // namespace dw
