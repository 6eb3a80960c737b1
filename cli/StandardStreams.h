// SPDX-License-Identifier: MIT
// Standard output and standard error, checked in one place at exit, the
// way util-linux's close_stdout checks them: every answer for scripts goes
// through WriteResult, and CloseStandardStreams flushes and closes both
// streams; a write that failed (a full disk, a closed file) is an error
// line and status 1. A reader that went away (EPIPE: "| head -1") is no
// error of the program's.
#pragma once

#include <string>

namespace dw {

// Writes `text` to standard output and flushes it, so that it comes before
// the lines on standard error that follow; a failure is kept for
// CloseStandardStreams.
void WriteResult(const std::string& text);

// `status`, or 1 when an answer could not be written to standard output:
// the status the run will end with, for the job record.
int StatusWithOutput(int status);

// Flushes and closes standard output and standard error at exit: `status`,
// or 1 after an error line when standard output could not be written
// (1 without a line when standard error itself could not be).
int CloseStandardStreams(int status);

}  // namespace dw
