// SPDX-License-Identifier: MIT
#include "ImageWriter.h"

#include "Containers.h"
#include "DescriptionTrailer.h"

namespace dw {

int CImageWriter::Create(const std::string& target, MessageSink& sink) {
  Close();
  return file_.Create(target, sink);
}

int CImageWriter::StartCompressed() {
  int error = BZ_OK;
  bz_ = OpenCompressedWriter(File(), &error);
  if (error == BZ_OK) return 0;
  bz_ = nullptr;
  return -1;
}

int CImageWriter::Write(const unsigned char* buffer, uint32_t bytes) {
  if (bz_) {
    int error = BZ_OK;
    BZ2_bzWrite(&error, bz_, const_cast<unsigned char*>(buffer), static_cast<int>(bytes));
    return error == BZ_IO_ERROR ? -1 : 0;
  }
  return std::fwrite(buffer, 1, bytes, File()) == bytes ? 0 : -1;
}

int CImageWriter::WriteAt(uint64_t offset, const unsigned char* buffer, uint32_t bytes) {
  FILE* file = File();
  if (bz_ || !file) return -1;
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return -1;
  const bool written = std::fwrite(buffer, 1, bytes, file) == bytes;
  return std::fseek(file, 0, SEEK_END) == 0 && written ? 0 : -1;
}

int CImageWriter::Finish() {
  int result = 0;
  if (bz_) {
    int error = BZ_OK;
    BZ2_bzWriteClose(&error, bz_, 0, nullptr, nullptr);
    bz_ = nullptr;
    if (error == BZ_IO_ERROR) result = -1;
  }
  if (std::fflush(File()) != 0) result = -1;
  return result;
}

int CImageWriter::AppendTrailer(const std::string& description, int sectorsPerTrack) {
  const long end = std::ftell(File());
  if (end < 0) return -1;
  if (AppendDescriptionTrailer(File(), description, sectorsPerTrack) == 0) return 0;
  // A cut trailer would make the image one that no reader takes.
  file_.CutTo(static_cast<uint64_t>(end));
  return -1;
}

int CImageWriter::TakePlace(MessageSink& sink) { return file_.Commit(sink); }

void CImageWriter::Close() {
  if (bz_) {
    int ignored;
    BZ2_bzWriteClose(&ignored, bz_, 1, nullptr, nullptr);
  }
  bz_ = nullptr;
  file_.Abandon();
}

}  // namespace dw
