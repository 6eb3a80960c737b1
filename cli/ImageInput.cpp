// SPDX-License-Identifier: MIT
#include "ImageInput.h"

#include "ControlCharacters.h"
#include "DescriptionTrailer.h"
#include "FileChecks.h"
#include "ImageNameChecks.h"
#include "Messages.h"
#include "StandardStreams.h"

namespace dw {

// Opens an image once, reads its trailer from that stream and hands the same stream on to the job.
// A path that is no regular file also returns 0 but leaves nothing open, so later calls must cope
// with an empty `file_`.
int CImageInput::Open(const std::string& path, MessageSink& sink) {
  Close();
  if (RegularFileState(path) == FILE_NOT_REGULAR) return 0;
  file_ = std::fopen(path.c_str(), "rbe");
  if (file_) return 0;
  sink.ShowMessage(IDS_OPEN_FAILED, FormatMessageId(IDS_OPEN_FAILED, {path}), MsgIcon::Stop, MsgButtons::Ok);
  return -1;
}

int CImageInput::ReadTrailer(std::string* description, int* sectorsPerTrack, MessageSink& sink) {
  if (!file_) {
    description->clear();
    *sectorsPerTrack = 0;
    return TRAILER_UNREADABLE;
  }
  return ReadDescriptionTrailer(file_, description, sectorsPerTrack, sink);
}

// The caller now owns the stream; clearing `file_` keeps the destructor from closing it. The
// rewind is needed because reading the trailer may have moved the position.
FILE* CImageInput::Take() {
  FILE* file = file_;
  file_ = nullptr;
  if (file) std::rewind(file);
  return file;
}

void CImageInput::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

// The extension is checked first, so a refused name is never opened. A missing trailer is no
// error: it just leaves `hasDescription` false.
int OpenImageToRead(const std::string& path, CImageInput& input, ImageFacts* facts, MessageSink& sink) {
  if (CheckWriteExtensionWithExe(path, &facts->compressed, sink) != 0) return -1;
  if (input.Open(path, sink) != 0) return -1;
  facts->hasDescription = input.ReadTrailer(&facts->description, &facts->sectorsPerTrack, sink) == TRAILER_OK;
  return 0;
}

void DescribeImageForJob(const ImageFacts& facts, JobDescription* job) {
  job->compressed = facts.compressed != 0;
  job->imageSectorsPerTrack = facts.sectorsPerTrack;
}

void ShowImageDescription(const std::string& path, const ImageFacts& facts) {
  if (facts.hasDescription) WriteResult(ForStandardOutput(path) + ": " + ForStandardOutput(facts.description) + "\n");
}

}  // namespace dw
