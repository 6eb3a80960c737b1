// SPDX-License-Identifier: MIT
// The image a read job creates: a new file beside the target (NewImageFile),
// a bzip2 stream on it for the compressed forms. It takes the target's place
// only once it is complete, so an old file of that name stays as it was
// until then, and an abandoned image leaves nothing behind. The stream is
// compressed beside the job, on a thread of its own (CCompressorThread).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "CompressorThread.h"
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
  int Create(const std::string& target, MessageSink& sink, NewFileRole role = NewFileRole::Image);
  // The open new file, for what comes before the stream (the stub).
  FILE* File() const { return file_.Stream(); }
  // Starts the bzip2 stream on the file, which is to take `bytes` (the
  // sector area; 0 when not known). 0, or -1.
  int StartCompressed(uint64_t bytes);

  // Appends `bytes` (through the stream when there is one, which may take
  // them before they are compressed). 0, or -1 on an I/O error (of the
  // stream: one noticed so far).
  int Write(const unsigned char* buffer, uint32_t bytes);
  // Puts `bytes` at `offset` of a plain (uncompressed) file already written
  // past it, and goes on at its end: the sectors a retry read. 0, or -1.
  int WriteAt(uint64_t offset, const unsigned char* buffer, uint32_t bytes);
  // Ends the stream and puts everything written so far into the file. 0, or
  // -1 when a write of the stream or the last flush failed and the image is
  // incomplete.
  int Finish();
  // Appends the description trailer. 0; or -1 when it cannot be written
  // whole, with whatever part of it was written taken off again, so the
  // image is its sector area without a trailer.
  int AppendTrailer(const std::string& description, int sectorsPerTrack);

  // Takes `bytes` of room on the disk for a plain file not yet written (by
  // writing them as zeros) and goes back to its start. 0, or -1 (no room).
  int Reserve(uint64_t bytes);
  // Ends a plain file after its first `bytes`: what Reserve took and the
  // text did not use is given back. 0, or -1.
  int EndAt(uint64_t bytes);

  // True when the target existed when the file was created.
  bool Replacing() const { return file_.Replacing(); }
  // The target was removed by this program since Create.
  void TargetRemoved() { file_.TargetRemoved(); }
  // Puts the finished file in the target's place. 0, or -1 after its
  // message, with the file removed.
  int TakePlace(MessageSink& sink);

  // Closes what is open without finishing it and deletes the new file: an
  // image that has not taken its target's place is abandoned.
  void Close();

  // The message of the last failed Write, WriteAt or Finish: the disk full
  // (57745) when the system said so of the file's write (plain, or the
  // compressed stream's), else 121.
  int FailureMessage() const;

 private:
  // -1, noting whether the system's error of the failed call was a full disk.
  int Failed();
  // -1, noting whether the compressed stream failed on a full disk.
  int CompressorFailed();

  NewImageFile file_;
  CCompressorThread compressor_;
  bool diskFull_ = false;
};

}  // namespace dw
