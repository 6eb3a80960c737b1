// SPDX-License-Identifier: MIT
// The image a read job creates: a new file beside the target (NewImageFile),
// a bzip2 stream on it for the compressed forms. It takes the target's place
// only once it is complete, so an old file of that name stays as it was
// until then, and an abandoned image leaves nothing behind.
#pragma once

#include <bzlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "FileReplace.h"
#include "MessageSink.h"

namespace dw {

class CImageWriter {
 public:
  CImageWriter() = default;
  ~CImageWriter() { Close(); }
  CImageWriter(const CImageWriter&) = delete;
  CImageWriter& operator=(const CImageWriter&) = delete;

  // Checks the target and creates the empty new file beside it. 0, or -1
  // after its message.
  int Create(const std::string& target, MessageSink& sink);
  // The open new file, for what comes before the stream (the stub).
  FILE* File() const { return file_.Stream(); }
  // Starts the bzip2 stream on the file. 0, or -1.
  int StartCompressed();

  // Appends `bytes` (through the stream when there is one). 0, or -1 on an
  // I/O error.
  int Write(const unsigned char* buffer, uint32_t bytes);
  // Puts `bytes` at `offset` of a plain (uncompressed) file already written
  // past it, and goes on at its end: the sectors a retry read. 0, or -1.
  int WriteAt(uint64_t offset, const unsigned char* buffer, uint32_t bytes);
  // Ends the stream and puts everything written so far into the file. 0, or
  // -1 when the last flush failed and the image is incomplete.
  int Finish();
  // Appends the description trailer. 0; or -1 when it cannot be written
  // whole, with whatever part of it was written taken off again, so the
  // image is its sector area without a trailer.
  int AppendTrailer(const std::string& description, int sectorsPerTrack);

  // True when the target existed when the file was created.
  bool Replacing() const { return file_.Replacing(); }
  // Puts the finished file in the target's place. 0, or -1 after its
  // message, with the file removed.
  int TakePlace(MessageSink& sink);

  // Closes what is open without finishing it and deletes the new file: an
  // image that has not taken its target's place is abandoned.
  void Close();

 private:
  NewImageFile file_;
  BZFILE* bz_ = nullptr;
};

}  // namespace dw
