// SPDX-License-Identifier: MIT
#include "ErrorStream.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace dw {

namespace {

// A terminal that knows no control sequences says so with TERM=dumb.
bool TerminalErases() {
  const char* term = std::getenv("TERM");
  return !term || std::strcmp(term, "dumb") != 0;
}

}  // namespace

CErrorStream::CErrorStream() : terminal_(isatty(STDERR_FILENO) != 0), erases_(TerminalErases()) {}

void CErrorStream::EraseProgressLine() {
  if (erases_) {
    std::fputs("\r\033[K", stderr);
  } else {
    std::fprintf(stderr, "\r%s\r", std::string(progressLength_, ' ').c_str());
  }
  progressLength_ = 0;
}

void CErrorStream::ClearProgressLine() {
  if (progressShown_ && terminal_) EraseProgressLine();
  progressShown_ = false;
}

}  // namespace dw
