// SPDX-License-Identifier: MIT
#include "StandardStreams.h"

#include <errno.h>
#include <poll.h>

#include <cstdio>
#include <cstring>

#include "ExitStatus.h"
#include "Messages.h"

namespace dw {

namespace {

// The first error of a write to standard output, or 0.
int g_outputError = 0;

// True when `fd` is a pipe or socket whose reader has gone: a write to it
// failed with EPIPE.
bool ReaderGone(int fd) {
  struct pollfd out = {fd, POLLOUT, 0};
  return poll(&out, 1, 0) == 1 && (out.revents & POLLERR) != 0;
}

// Flushes and closes `stream`: 0, or the error of a write that failed
// (EPIPE is none) now or before; `earlier` is the error of an earlier
// write, when it is known.
int CloseStream(FILE* stream, int earlier) {
  const bool failedBefore = std::ferror(stream) != 0;
  const bool readerGone = failedBefore && ReaderGone(fileno(stream));
  errno = 0;
  const bool flushed = std::fflush(stream) == 0;
  const int flushError = errno;
  const bool closed = std::fclose(stream) == 0;
  const int closeError = errno;
  int error = earlier;
  if (!error && !flushed) error = flushError;
  if (!error && !closed) error = closeError;
  if (!error && failedBefore) error = readerGone ? EPIPE : EIO;
  return error == EPIPE ? 0 : error;
}

}  // namespace

void WriteResult(const std::string& text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  const bool flushed = std::fflush(stdout) == 0;
  if ((!written || !flushed) && g_outputError == 0) g_outputError = errno ? errno : EIO;
}

int StatusWithOutput(int status) {
  return g_outputError != 0 && g_outputError != EPIPE ? EXIT_FAILED : status;
}

int CloseStandardStreams(int status) {
  const int outputError = CloseStream(stdout, g_outputError);
  if (outputError != 0) {
    std::fprintf(stderr, "diskwright: error: %s\n",
                 FormatMessageId(IDS_OUTPUT_WRITE_FAILED, {std::strerror(outputError)}).c_str());
    status = EXIT_FAILED;
  }
  if (CloseStream(stderr, 0) != 0) status = EXIT_FAILED;
  return status;
}

}  // namespace dw
