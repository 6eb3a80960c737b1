#include "ImageReader.h"

#include <sys/stat.h>

#include "DescriptionTrailer.h"
#include "FileChecks.h"
#include "FileNames.h"
#include "Messages.h"

namespace dw {

namespace {

bool IsOpenRegularFile(FILE* file) {
  struct stat st;
  return fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
}

int ShowOpenFailed(const std::string& path, MessageSink& sink) {
  sink.ShowMessage(IDS_OPEN_FAILED, FormatMessageId(IDS_OPEN_FAILED, {path}), MsgIcon::Stop, MsgButtons::Ok);
  return IMAGE_OPEN_FAILED;
}

}  // namespace

int CImageReader::Open(const std::string& path, bool compressed, MessageSink& sink, FILE* opened) {
  Close();
  path_ = path;
  compressed_ = compressed;
  file_ = opened;
  // Asked before opening, and of the open file again in case the name was
  // replaced in between.
  const int state = file_ ? FILE_REGULAR : RegularFileState(path);
  if (state == FILE_NOT_REGULAR) return IMAGE_NOT_REGULAR;
  if (state == FILE_REGULAR && !file_) file_ = std::fopen(path.c_str(), "rb");
  if (!file_) return ShowOpenFailed(path, sink);
  if (!IsOpenRegularFile(file_)) {
    Close();
    return IMAGE_NOT_REGULAR;
  }
  start_ = 0;
  if (!compressed || !HasExtension(path, ".exe")) return IMAGE_OPENED;
  const int found = FindStreamStart(file_, sink);
  start_ = std::ftell(file_);
  if (found == STREAM_FOUND && start_ >= 0) return IMAGE_OPENED;
  Close();
  return found == STREAM_MISSING ? IMAGE_NO_STREAM : IMAGE_OPEN_FAILED;
}

int CImageReader::CheckSectorArea(uint64_t bytes, unsigned char* buffer, uint32_t bufferSize) {
  if (!compressed_) return CheckPlainSize(bytes);
  return CheckCompressedImage(file_, bytes, buffer, static_cast<int>(bufferSize));
}

// A plain image is the medium's sectors, optionally followed by a trailer.
int CImageReader::CheckPlainSize(uint64_t bytes) {
  if (std::fseek(file_, 0, SEEK_END) != 0) return IMAGE_UNREADABLE;
  const long size = std::ftell(file_);
  if (size < 0) return IMAGE_UNREADABLE;
  const long medium = static_cast<long>(bytes);
  int result = IMAGE_WRONG_SIZE;
  if (size == medium) {
    result = IMAGE_OK;
  } else if (size == medium + kTrailerSize) {
    char block[kTrailerSize];
    if (std::fseek(file_, medium, SEEK_SET) != 0 || std::fread(block, 1, sizeof block, file_) != sizeof block)
      return IMAGE_UNREADABLE;
    if (HasDescriptionTrailer(block, kTrailerSize)) result = IMAGE_OK;
  }
  if (std::fseek(file_, 0, SEEK_SET) != 0) return IMAGE_UNREADABLE;
  return result;
}

int CImageReader::StartReading(MessageSink& sink) {
  if (!compressed_ || decoder_.Open(file_) == 0) return 0;
  ShowOpenFailed(path_, sink);
  return -1;
}

int CImageReader::Read(unsigned char* buffer, uint32_t bytes) {
  if (compressed_) return decoder_.ReadExactly(buffer, bytes);
  return std::fread(buffer, 1, bytes, file_) == bytes ? 0 : -1;
}

int CImageReader::Rewind() {
  if (!file_) return -1;
  decoder_.Close();
  std::clearerr(file_);
  if (std::fseek(file_, start_, SEEK_SET) != 0) return -1;
  return !compressed_ || decoder_.Open(file_) == 0 ? 0 : -1;
}

void CImageReader::Close() {
  decoder_.Close();
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace dw
