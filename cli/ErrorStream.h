// SPDX-License-Identifier: MIT
// Standard error, which the messages and the progress line share: one lock
// for whole lines, and whether a progress line is showing on a terminal
// (a message clears it first, so that it starts at the beginning of its
// own line). One for each run of the program.
#pragma once

#include <cstddef>
#include <mutex>

namespace dw {

class CErrorStream {
 public:
  CErrorStream();
  CErrorStream(const CErrorStream&) = delete;
  CErrorStream& operator=(const CErrorStream&) = delete;

  // Held while a line is written.
  std::mutex& Lock() { return mutex_; }
  bool IsTerminal() const { return terminal_; }
  // Under the lock: a progress line of `length` characters is showing
  // (shown) or has ended its line.
  void SetProgressShown(bool shown, size_t length) {
    progressShown_ = shown;
    progressLength_ = length;
  }
  // Under the lock: back to the start of the progress line, which is then
  // empty (rewritten with blanks on a terminal that knows no control
  // sequences, TERM=dumb).
  void EraseProgressLine();
  // Under the lock: clears a progress line left showing on a terminal.
  void ClearProgressLine();

 private:
  std::mutex mutex_;
  const bool terminal_;
  const bool erases_;  // the terminal takes ESC [ K (not TERM=dumb)
  bool progressShown_ = false;
  size_t progressLength_ = 0;  // of the progress line on the terminal
};

}  // namespace dw
