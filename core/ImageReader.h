// SPDX-License-Identifier: MIT
// The sector area of an image, read whole into memory in one pass: a plain
// image from the file's first byte, a compressed one through its bzip2
// streams (behind the stub of an .exe). The write job checks, writes and
// verifies from that one copy, so the file is read (and decoded) once, and
// a file that changes while the job runs cannot reach the disk half old,
// half new.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Containers.h"
#include "MessageSink.h"

namespace dw {

// The largest sector area of any medium (1680 kB).
constexpr uint64_t kMaxSectorArea = 1720320;

// Results of CImageReader::Open.
enum ImageOpenResult {
  IMAGE_OPENED = 0,
  IMAGE_OPEN_FAILED = -1,  // cannot be opened (IDS_OPEN_FAILED shown) or read (IDS_READ_IMAGE_FAILED shown)
  IMAGE_NO_STREAM = -2,    // an .exe without a compressed image (IDS_NO_IMAGE_IN_EXE shown)
  IMAGE_NOT_REGULAR = -3,  // a folder, a device, a pipe: nothing shown, the caller says what it means
};

class CImageReader {
 public:
  CImageReader() = default;
  ~CImageReader() { Close(); }
  CImageReader(const CImageReader&) = delete;
  CImageReader& operator=(const CImageReader&) = delete;

  // Opens `path` and finds the start of its sector area. Only a regular
  // file is opened: opening a pipe would wait for a writer. `opened`, when
  // given, is the file already open for reading (the reader takes it over;
  // `path` then only names it). An ImageOpenResult.
  int Open(const std::string& path, bool compressed, MessageSink& sink, FILE* opened = nullptr);

  // After Open: reads the whole sector area into `area` and checks that it
  // is exactly `bytes` long, a compressed image's last stream ending
  // properly; a plain image may be followed by a description trailer. An
  // ImageCheck; shows nothing. `area` holds the sector area after IMAGE_OK.
  int ReadSectorArea(uint64_t bytes, std::vector<unsigned char>* area);

  // After Open: the whole sector area, whatever medium it is for (at most
  // kMaxSectorArea bytes; IMAGE_WRONG_SIZE beyond): a plain image less the
  // description trailer that ends it, if one does. An ImageCheck.
  int ReadAnySectorArea(std::vector<unsigned char>* area);

  // True when the open image is an .exe whose stream follows a program that
  // begins with the stub's header signature.
  bool HasStub() const { return hasStub_; }

  // The open file, for what else is read of it (its trailer); nullptr
  // when none is open. The reader keeps it and closes it.
  FILE* File() const { return file_; }

  void Close();

 private:
  int PlainSize(long* size);
  int ReadPlain(uint64_t bytes, std::vector<unsigned char>* area);

  FILE* file_ = nullptr;
  long start_ = 0;  // where the sector area (or its stream) begins
  bool compressed_ = false;
  bool hasStub_ = false;
};

}  // namespace dw
