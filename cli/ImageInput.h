// SPDX-License-Identifier: MIT
// The image a command reads (to describe it, write it or compare with it),
// opened once: its trailer, the claim on it and the job's sectors all come
// from that one open file, so they are of one file even when its name is
// given to another meanwhile.
#pragma once

#include <cstdio>
#include <string>

#include "JobDescription.h"
#include "MessageSink.h"

namespace dw {

class CImageInput {
 public:
  CImageInput() = default;
  ~CImageInput() { Close(); }
  CImageInput(const CImageInput&) = delete;
  CImageInput& operator=(const CImageInput&) = delete;

  // Opens `path` for reading. Something that is no regular file is not
  // opened (a pipe would wait for a writer): the job refuses it with its own
  // message. 0, or -1 after 106 when a file cannot be opened.
  int Open(const std::string& path, MessageSink& sink);

  // The trailer's description and sectors per track (a TrailerResult),
  // as ReadDescriptionTrailer reads them; unreadable when nothing is open.
  int ReadTrailer(std::string* description, int* sectorsPerTrack, MessageSink& sink);

  // The open file's descriptor, or -1.
  int Descriptor() const { return file_ ? fileno(file_) : -1; }

  // Hands the open file over, at its first byte, to the job that reads it
  // and closes it; nullptr when none is open (the job opens the path).
  FILE* Take();

  void Close();

 private:
  FILE* file_ = nullptr;
};

// What the trailer of an image to read says, and its form.
struct ImageFacts {
  int compressed = 0;          // .imz and .exe
  std::string description;     // the trailer's text, empty when there is none
  int sectorsPerTrack = 0;     // the trailer's value, 0 when there is none
  bool hasDescription = false; // a trailer with a description that is not empty
};

// The image a write, a compare or the description reads: its form from its
// extension (.img, .imz, .exe), then opened once into `input` and its
// trailer read from it. 0, or -1 after the message.
int OpenImageToRead(const std::string& path, CImageInput& input, ImageFacts* facts, MessageSink& sink);

// What the job learns of its image from `facts`: its form and its sectors
// per track.
void DescribeImageForJob(const ImageFacts& facts, JobDescription* job);

// "IMAGE: description" on standard output, for scripts, when the image
// has a description; both escaped on a terminal.
void ShowImageDescription(const std::string& path, const ImageFacts& facts);

}  // namespace dw
