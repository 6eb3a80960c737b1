// The image a read job creates: a temporary file beside the target, a
// bzip2 stream on it for the compressed forms. It takes the target's place
// only once it is complete, so an old file of that name stays as it was
// until then, and an abandoned image leaves nothing behind.
#pragma once

#include <bzlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace dw {

class CImageWriter {
 public:
  CImageWriter() = default;
  ~CImageWriter() { Close(); }
  CImageWriter(const CImageWriter&) = delete;
  CImageWriter& operator=(const CImageWriter&) = delete;

  // Creates the empty temporary file beside `target`. 0, or -1.
  int Create(const std::string& target);
  // The open temporary file, for what comes before the stream (the stub).
  FILE* File() const { return file_; }
  // Starts the bzip2 stream on the file. 0, or -1.
  int StartCompressed();

  // Appends `bytes` (through the stream when there is one). 0, or -1 on an
  // I/O error.
  int Write(const unsigned char* buffer, uint32_t bytes);
  // Ends the stream and closes the file. 0, or -1 when the last flush
  // failed and the image on disk is incomplete.
  int Finish();

  // The temporary file, until it has taken the target's place.
  const std::string& TempPath() const { return tempPath_; }
  // Puts the finished file in the place of `target`. 0, or -1 with it left
  // as the temporary file.
  int TakePlaceOf(const std::string& target);

  // Closes what is open without finishing it and deletes the temporary
  // file: an image that has not taken its target's place is abandoned.
  void Close();

 private:
  FILE* file_ = nullptr;
  BZFILE* bz_ = nullptr;
  std::string tempPath_;
};

}  // namespace dw
