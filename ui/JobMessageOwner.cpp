// SPDX-License-Identifier: MIT
#include "JobMessageOwner.h"

#include "MessageBoxSink.h"
#include "WinApp.h"

namespace dw {

CJobMessageOwner::CJobMessageOwner() : progressSettled_(CreateEventA(nullptr, TRUE, TRUE, nullptr)) {}

CJobMessageOwner::~CJobMessageOwner() {
  if (progressSettled_) CloseHandle(progressSettled_);
}

void CJobMessageOwner::StartJob() {
  failureShown_ = false;
  progress_ = nullptr;
  if (progressSettled_) ResetEvent(progressSettled_);
}

void CJobMessageOwner::SetProgress(HWND progress) {
  progress_ = progress;
  if (progressSettled_) SetEvent(progressSettled_);
}

MsgAnswer CJobMessageOwner::Show(const std::string& text, MsgIcon icon, MsgButtons buttons) {
  // Marked before the box appears: a Cancel that still reaches the progress
  // window meanwhile does not turn the failure into a cancel.
  if (icon == MsgIcon::Stop) failureShown_ = true;
  const UINT flags = MessageBoxFlags(icon, buttons);
  HWND window = window_;
  if (window && !IsWindowVisible(window)) window = nullptr;  // a command-line run's hidden window
  ++open_;
  // A job that fails at once must not show its box before its progress
  // window is up, or that window would come up over it, taking input.
  if (progressSettled_) WaitForSingleObject(progressSettled_, INFINITE);
  HWND owner = progress_;
  if (!owner) owner = window;
  int answer = AfxMessageBox(owner, text, flags);
  // The progress window went just before the box could be created.
  if (answer == 0 && owner != window) answer = AfxMessageBox(window, text, flags);
  --open_;
  return AnswerOf(answer, buttons);
}

void WaitKeepingWindowsAlive(HANDLE done, HWND window) {
  if (!done || WaitForSingleObject(done, 0) == WAIT_OBJECT_0) return;
  const bool disabled = window && IsWindow(window) && !EnableWindow(window, FALSE);
  bool quit = false;
  WPARAM quitCode = 0;
  while (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // Left for the loop that owns the thread.
        quit = true;
        quitCode = msg.wParam;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  if (disabled) EnableWindow(window, TRUE);
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

}  // namespace dw
