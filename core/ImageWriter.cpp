// SPDX-License-Identifier: MIT
#include "ImageWriter.h"

#include <cerrno>

#include "DescriptionTrailer.h"
#include "Messages.h"

namespace dw {

// Builds an image in a new file and lets it replace the target only at TakePlace. The calls go
// Create, StartCompressed for a compressed image, Write, Finish, then AppendTrailer if wanted, and
// TakePlace. Write goes through the compressor while it runs, else straight to the file; WriteAt,
// Reserve and EndAt refuse to work while it runs. Closing or destroying the writer abandons what
// is unfinished.
int CImageWriter::Create(const std::string& target, MessageSink& sink, NewFileRole role) {
  Close();
  return file_.Create(target, sink, role);
}

int CImageWriter::StartCompressed(uint64_t bytes) { return compressor_.Start(File(), bytes); }

int CImageWriter::Failed() {
  // Must follow the failed call directly, before anything else can change errno; callers zero
  // errno first so that an old ENOSPC is not taken for this failure.
  diskFull_ = errno == ENOSPC;
  return -1;
}

int CImageWriter::CompressorFailed() {
  diskFull_ = compressor_.DiskFull();
  return -1;
}

int CImageWriter::FailureMessage() const { return diskFull_ ? IDS_IMAGE_DISK_FULL : IDS_WRITE_IMAGE_FAILED; }

int CImageWriter::Write(const unsigned char* buffer, uint32_t bytes) {
  if (compressor_.Running()) return compressor_.Write(buffer, bytes) == 0 ? 0 : CompressorFailed();
  errno = 0;
  return std::fwrite(buffer, 1, bytes, File()) == bytes ? 0 : Failed();
}

int CImageWriter::WriteAt(uint64_t offset, const unsigned char* buffer, uint32_t bytes) {
  FILE* file = File();
  if (compressor_.Running() || !file) return -1;
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return -1;
  errno = 0;
  const bool written = std::fwrite(buffer, 1, bytes, file) == bytes;
  if (!written) return Failed();
  // Back to the end, or the next Write would overwrite sectors already stored.
  return std::fseek(file, 0, SEEK_END) == 0 ? 0 : -1;
}

int CImageWriter::Finish() {
  diskFull_ = false;
  // The stream has to end before the flush, since its last bytes go to the same file.
  if (compressor_.Running() && compressor_.Finish() != 0) return CompressorFailed();
  errno = 0;
  return std::fflush(File()) == 0 ? 0 : Failed();
}

int CImageWriter::AppendTrailer(const std::string& description, int sectorsPerTrack) {
  // Remembers where the sector area ends, so a partly written trailer can be cut off there.
  const long end = std::ftell(File());
  if (end < 0) return -1;
  if (AppendDescriptionTrailer(File(), description, sectorsPerTrack) == 0) return 0;
  // A cut trailer would make the image one that no reader takes.
  file_.CutTo(static_cast<uint64_t>(end));
  return -1;
}

int CImageWriter::Reserve(uint64_t bytes) {
  FILE* file = File();
  if (compressor_.Running() || !file) return -1;
  static const unsigned char kZeros[4096] = {};
  for (uint64_t left = bytes; left > 0;) {
    // Writes full blocks, then the rest: 10000 bytes go out as 4096, 4096 and 1808.
    const size_t part = static_cast<size_t>(left < sizeof kZeros ? left : sizeof kZeros);
    if (std::fwrite(kZeros, 1, part, file) != part) return -1;
    left -= part;
  }
  // The room is taken once the file system has accepted every byte.
  if (std::fflush(file) != 0) return -1;
  return std::fseek(file, 0, SEEK_SET) == 0 ? 0 : -1;
}

int CImageWriter::EndAt(uint64_t bytes) {
  // Flushed first, so that no buffered text reaches the file after the cut.
  if (compressor_.Running() || !File() || std::fflush(File()) != 0) return -1;
  return file_.CutTo(bytes);
}

int CImageWriter::TakePlace(MessageSink& sink) { return file_.Commit(sink); }

void CImageWriter::Close() {
  // The compressor goes first because it was started on the file that is abandoned next.
  compressor_.Abandon();
  file_.Abandon();
}

}  // namespace dw
