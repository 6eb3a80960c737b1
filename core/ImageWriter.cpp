#include "ImageWriter.h"

#include "Containers.h"
#include "FileReplace.h"

namespace dw {

int CImageWriter::Create(const std::string& target) {
  Close();
  file_ = CreateFileBeside(target, &tempPath_);
  if (file_) return 0;
  tempPath_.clear();
  return -1;
}

int CImageWriter::StartCompressed() {
  int error = BZ_OK;
  bz_ = OpenCompressedWriter(file_, &error);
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
  return std::fwrite(buffer, 1, bytes, file_) == bytes ? 0 : -1;
}

int CImageWriter::Finish() {
  int result = 0;
  if (bz_) {
    int error = BZ_OK;
    BZ2_bzWriteClose(&error, bz_, 0, nullptr, nullptr);
    bz_ = nullptr;
    if (error == BZ_IO_ERROR) result = -1;
  }
  if (std::fclose(file_) != 0) result = -1;
  file_ = nullptr;
  return result;
}

int CImageWriter::TakePlaceOf(const std::string& target) {
  if (ReplaceFileWith(tempPath_, target) != 0) return -1;
  tempPath_.clear();
  return 0;
}

void CImageWriter::Close() {
  if (bz_) {
    int ignored;
    BZ2_bzWriteClose(&ignored, bz_, 1, nullptr, nullptr);
  }
  bz_ = nullptr;
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!tempPath_.empty()) std::remove(tempPath_.c_str());
  tempPath_.clear();
}

}  // namespace dw
