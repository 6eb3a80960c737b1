// SPDX-License-Identifier: MIT
#include "JobRunner.h"

#include "WinApp.h"
#include "WindowMessages.h"

namespace dw {

CJobRunner::CJobRunner(JobEnvironment& environment, MessageSink& wording, JobFunction run, const JobTexts& texts)
    : environment_(environment),
      wording_(wording),
      run_(run),
      texts_(texts),
      workerDone_(CreateEventA(nullptr, TRUE, TRUE, nullptr)) {
  // A hidden window of a system class, given the runner's procedure.
  statusWindow_ = CreateWindowExA(0, "STATIC", nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (!statusWindow_) return;
  SetWindowLongPtrA(statusWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrA(statusWindow_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StatusProc));
}

CJobRunner::~CJobRunner() {
  // The worker of a cancelled job still uses the transfer state until it ends.
  WaitForWorker();
  if (statusWindow_) DestroyWindow(statusWindow_);
  if (workerDone_) CloseHandle(workerDone_);
}

void CJobRunner::SetWindow(HWND window) {
  window_ = window;
  boxes_.SetWindow(window);
}

void CJobRunner::WaitForWorker() { WaitKeepingWindowsAlive(workerDone_, window_); }

LRESULT CALLBACK CJobRunner::StatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* runner = reinterpret_cast<CJobRunner*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (message != WM_READ_JOB_STATUS && message != WM_WRITE_JOB_STATUS)
    return DefWindowProcA(window, message, wParam, lParam);
  if (runner && wParam == JOB_PROGRESS) runner->progressPosted_ = false;
  // Statuses with no progress window up (a stopping worker's last) are dropped.
  if (!runner || !runner->progress_) return 0;
  const UINT textId = message == WM_READ_JOB_STATUS ? runner->texts_.readTextId : runner->texts_.writeTextId;
  return runner->progress_->OnJobStatus(textId, wParam, runner->transfer_);
}

unsigned CJobRunner::Worker(void* p) {
  auto* runner = static_cast<CJobRunner*>(p);
  runner->outcome_ = runner->run_(runner->kind_, runner->environment_, *runner, runner->job_);
  SetEvent(runner->workerDone_);
  return 0;
}

void CJobRunner::OnJobStatus(JobKind kind, JobStatus status) {
  if (status == JOB_PROGRESS && progressPosted_.exchange(true)) return;
  if (!PostMessageA(statusWindow_, JobStatusMessage(kind), static_cast<WPARAM>(status), 0) && status == JOB_PROGRESS)
    progressPosted_ = false;
}

void CJobRunner::DropStaleStatuses() {
  MSG stale;
  while (PeekMessageA(&stale, statusWindow_, WM_READ_JOB_STATUS, WM_WRITE_JOB_STATUS, PM_REMOVE)) {
  }
  progressPosted_ = false;
}

INT_PTR CJobRunner::Run(JobKind kind, const JobDescription& job) {
  if (!statusWindow_ || !workerDone_) return -1;
  // A worker stopping after a cancel still uses the job's state and may
  // still post its last status: both must be gone before the next job.
  WaitForWorker();
  DropStaleStatuses();
  kind_ = kind;
  job_ = job;
  outcome_ = JobOutcome::Failed;
  transfer_.ResetProgress();
  const INT_PTR result = RunProgressWindow();
  if (result == -1) return -1;
  if (result == kProgressCancelled) {
    // Reported at once; the worker stops after its current chunk.
    transfer_.cancel = 1;
    if (!boxes_.FailureShown()) return kProgressCancelled;
  }
  // The job has posted its last status (or shown its failure): its worker is ending.
  WaitForWorker();
  return result == kProgressDone ? kProgressDone : kProgressFailed;
}

// The worker and the modal progress window: its result, -1 when no worker started.
INT_PTR CJobRunner::RunProgressWindow() {
  CProgressDialog progress(window_ ? window_ : statusWindow_, texts_.amountTextId, texts_.layout);
  progress.SetMessageOwner(&boxes_);
  boxes_.StartJob();
  progress_ = &progress;
  ResetEvent(workerDone_);
  INT_PTR result = -1;
  if (AfxBeginThread(Worker, this))
    result = progress.DoModal();
  else
    SetEvent(workerDone_);
  progress_ = nullptr;
  boxes_.SetProgress(nullptr);  // also when the window could not be made
  return result;
}

}  // namespace dw
