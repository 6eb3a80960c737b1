// The sector area of an image, read from its start: a plain image from the
// file's first byte, a compressed one through its bzip2 streams (behind the
// stub of an .exe). The write job reads what it writes through it, and the
// verify reads it again to compare.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "Containers.h"
#include "MessageSink.h"

namespace dw {

// Results of CImageReader::Open.
enum ImageOpenResult {
  IMAGE_OPENED = 0,
  IMAGE_OPEN_FAILED = -1,  // cannot be opened (106 shown) or read (122 shown)
  IMAGE_NO_STREAM = -2,    // an .exe without a compressed image (57669 shown)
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

  // Between Open and StartReading: decodes or measures the whole sector area
  // and tells whether it is exactly `bytes` long (an ImageCheck; shows
  // nothing). A plain image may be followed by a description trailer.
  // `buffer` is scratch space of `bufferSize` bytes.
  int CheckSectorArea(uint64_t bytes, unsigned char* buffer, uint32_t bufferSize);

  // Starts the decoder of a compressed image. 0, or -1 after 106 with the path.
  int StartReading(MessageSink& sink);

  // The next `bytes` of the sector area: 0, or -1 when they cannot be read.
  int Read(unsigned char* buffer, uint32_t bytes);

  // Back to the start of the sector area of the file opened, to read it
  // again (the verify after a write): the same file, even when its name has
  // been given to another meanwhile. 0, or -1.
  int Rewind();

  void Close();

 private:
  int CheckPlainSize(uint64_t bytes);

  std::string path_;
  FILE* file_ = nullptr;
  long start_ = 0;  // where the sector area (or its stream) begins
  bool compressed_ = false;
  CCompressedReader decoder_;
};

}  // namespace dw
