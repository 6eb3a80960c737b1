// SPDX-License-Identifier: MIT
#include "JobHost.h"

#include "Jobs.h"
#include "MessageBoxSink.h"
#include "WinApp.h"

namespace dw {

namespace {

const char* kHostClass = "DiskwrightJobHost";

void RegisterHostClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSA wc;
  ZeroMemory(&wc, sizeof wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kHostClass;
  registered = RegisterClassA(&wc) != 0;
}

}  // namespace

CJobHost::CJobHost(UINT readTextId, UINT writeTextId, UINT amountTextId)
    : readTextId_(readTextId),
      writeTextId_(writeTextId),
      amountTextId_(amountTextId),
      workerDone_(CreateEventA(nullptr, TRUE, TRUE, nullptr)) {
  RegisterHostClass();
  window_ = CreateWindowExA(0, kHostClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr),
                            nullptr);
  if (window_) {
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WndProc));
  }
}

CJobHost::~CJobHost() {
  WaitForWorker();
  if (window_) DestroyWindow(window_);
  CloseHandle(workerDone_);
}

void CJobHost::WaitForWorker() { WaitKeepingWindowsAlive(workerDone_, nullptr); }

LRESULT CALLBACK CJobHost::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* host = reinterpret_cast<CJobHost*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_READ_JOB_STATUS:
      if (host && host->progress_) return host->progress_->OnJobStatus(host->readTextId_, wParam, host->transfer_);
      return 0;
    case WM_WRITE_JOB_STATUS:
      if (host && host->progress_) return host->progress_->OnJobStatus(host->writeTextId_, wParam, host->transfer_);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

unsigned CJobHost::Worker(void* p) {
  auto* host = static_cast<CJobHost*>(p);
  if (host->kind_ == JobKind::Read)
    host->outcome_ = ReadFloppyThread(*host, host->job_);
  else
    host->outcome_ = WriteFloppyThread(*host, host->job_);
  SetEvent(host->workerDone_);
  return 0;
}

void CJobHost::PostJobStatus(unsigned message, int status) {
  PostMessageA(window_, message, static_cast<WPARAM>(status), 0);
}

MsgAnswer CJobHost::ShowMessage(int, const std::string& text, MsgIcon icon, MsgButtons buttons) {
  return messages_.Show(text, icon, buttons);
}

INT_PTR CJobHost::RunJob(JobKind kind, const JobDescription& job) {
  if (!window_) return -1;
  // A worker stopping after a cancel may still have posted its last status:
  // it must not reach the next job's progress window.
  WaitForWorker();
  MSG stale;
  while (PeekMessageA(&stale, window_, WM_READ_JOB_STATUS, WM_WRITE_JOB_STATUS, PM_REMOVE)) {
  }
  kind_ = kind;
  job_ = job;
  outcome_ = JobOutcome::Failed;
  transfer_.ResetProgress();
  CProgressDialog progress(window_, amountTextId_);
  progress.SetMessageOwner(&messages_);
  messages_.StartJob();
  progress_ = &progress;
  ResetEvent(workerDone_);
  if (!AfxBeginThread(Worker, this)) {
    SetEvent(workerDone_);
    progress_ = nullptr;
    messages_.SetProgress(nullptr);
    return -1;
  }
  INT_PTR result = progress.DoModal();
  progress_ = nullptr;
  messages_.SetProgress(nullptr);  // also when the window could not be made
  if (result != kProgressCancelled) return result;
  transfer_.cancel = 1;
  return messages_.FailureShown() ? kProgressFailed : result;
}

}  // namespace dw
