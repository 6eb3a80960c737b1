// SPDX-License-Identifier: MIT
// The window a running job's message boxes belong to. The job shows its
// messages from its worker thread; each box is owned by the progress window
// while that is up (so the progress window takes no input, and no Cancel,
// until the box is answered), else by the window that started the job when
// it is visible. A job that has shown its failure is not reported as
// cancelled afterwards.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "MessageSink.h"

namespace dw {

class CJobMessageOwner {
 public:
  CJobMessageOwner();
  ~CJobMessageOwner();
  CJobMessageOwner(const CJobMessageOwner&) = delete;
  CJobMessageOwner& operator=(const CJobMessageOwner&) = delete;

  // Window thread: the window that starts the jobs.
  void SetWindow(HWND window) { window_ = window; }
  // Window thread, before each job's worker starts: its boxes wait for the
  // progress window, which comes up right after.
  void StartJob();
  // Window thread: the progress window, once it is up; nullptr once it is
  // going (or could not be made), after which boxes go to the window.
  void SetProgress(HWND progress);
  // True once the job has shown a stop message: its failure or refusal.
  bool FailureShown() const { return failureShown_; }
  // True while one of the job's boxes waits for its answer.
  bool BoxOpen() const { return open_ > 0; }

  // Any thread: one message box captioned with the application title.
  MsgAnswer Show(const std::string& text, MsgIcon icon, MsgButtons buttons);

 private:
  std::atomic<HWND> window_{nullptr};
  std::atomic<HWND> progress_{nullptr};
  std::atomic<bool> failureShown_{false};
  std::atomic<int> open_{0};
  HANDLE progressSettled_;  // set while no progress window is about to come
};

// Waits until `done` is set. The thread's windows keep painting and
// answering meanwhile (a job's message box may be owned by one of them);
// `window`, when given, is disabled for the wait so that no input starts
// anything.
void WaitKeepingWindowsAlive(HANDLE done, HWND window);

}  // namespace dw
