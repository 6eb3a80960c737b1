// SPDX-License-Identifier: MIT
// Ctrl-C, SIGTERM and SIGHUP are Cancel on Linux: while a command holds
// SignalHandlers, a cancel signal is noted (CancelSignal) instead of ending
// the process, and the job in progress is cancelled by the thread that
// waits for it.
#pragma once

#include <signal.h>

namespace dw {

// The number of the cancel signal that arrived since SignalHandlers were
// installed, or 0.
int CancelSignal();

// The cancel signals for a command's run. A cancel signal that the program
// inherited as ignored stays ignored, as a shell leaves it (SIGHUP under
// nohup, SIGINT for a background job). SIGPIPE is ignored: a closed
// standard error (diskwright ... 2>&1 | head -1) must not kill a job
// halfway; the lines that cannot be written are lost, the job goes on.
// SIGXFSZ is ignored: a file size limit (ulimit -f) makes a write fail with
// EFBIG, an error the job reports like any other. The previous handlers
// come back at destruction.
class SignalHandlers {
 public:
  SignalHandlers();
  ~SignalHandlers();
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

 private:
  static constexpr int kCancelCount = 3;
  static constexpr int kIgnoredCount = 2;
  struct sigaction previous_[kCancelCount];
  struct sigaction previousIgnored_[kIgnoredCount];
};

// Threads started while this is alive (the job's worker and its helpers)
// never take the cancel signals: they reach the thread that waits for the
// job, and no transfer of the worker is interrupted.
class CancelSignalsBlocked {
 public:
  CancelSignalsBlocked();
  ~CancelSignalsBlocked();
  CancelSignalsBlocked(const CancelSignalsBlocked&) = delete;
  CancelSignalsBlocked& operator=(const CancelSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace dw
