// SPDX-License-Identifier: MIT
// diskhatch's own program file, the image it writes. On the NT family its
// name is taken in Unicode, so a file whose name holds characters outside the
// system code page (an image saved as диск.exe) still opens; on Windows 9x,
// where names are in the code page, the ANSI name serves.
#pragma once

#include <cstdio>
#include <string>

namespace dw {

class OwnFile {
 public:
  // The running program's file.
  static OwnFile OfThisProgram();
  // A file known by its ANSI name alone (tests).
  explicit OwnFile(const std::string& ansiPath) : ansi_(ansiPath) {}

  // The name in the system code page, for messages and the drive test
  // (characters outside the code page read as "?").
  const std::string& AnsiPath() const { return ansi_; }
  // Opened for reading without text translation; nullptr on failure.
  FILE* Open() const;

 private:
  OwnFile(const std::string& ansiPath, const std::wstring& widePath) : ansi_(ansiPath), wide_(widePath) {}

  std::string ansi_;
  std::wstring wide_;
};

}  // namespace dw
