// SPDX-License-Identifier: MIT
// Runs one transfer job for a window: the one sequence of both programs
// (the main window, diskhatch) and of the tests. The job runs on a worker
// thread; its statuses go to a hidden window of the runner, which hands them
// to the modal progress window; its messages are shown as boxes owned by the
// progress window while that is up (ShowBox), worded by the starter (in
// diskhatch's own table). A Cancel is reported at once: the worker stops after its
// current chunk, and the next Run waits for it and drops its stale statuses.
#pragma once

#include <windows.h>

#include <atomic>

#include "JobDescription.h"
#include "JobEnvironment.h"
#include "JobEvents.h"
#include "JobMessageOwner.h"
#include "JobOutcome.h"
#include "JobTexts.h"
#include "ProgressDialog.h"

namespace dw {

// The job a runner starts: built and run on the worker thread. A program
// names only the jobs it carries (diskhatch the write job alone).
using JobFunction = JobOutcome (*)(JobKind kind, JobEnvironment& environment, JobEvents& events,
                                   const JobDescription& job);

class CJobRunner : public JobEvents {
 public:
  // `environment` gives the job its devices, image input, stub and clock;
  // `wording` shows the job's messages, in the program's own words where it
  // has them, usually through ShowBox; `texts` outlive the runner.
  CJobRunner(JobEnvironment& environment, MessageSink& wording, JobFunction run,
             const JobTexts& texts = kDiskwrightJobTexts);
  ~CJobRunner() override;
  CJobRunner(const CJobRunner&) = delete;
  CJobRunner& operator=(const CJobRunner&) = delete;

  // Window thread: the window that starts the jobs, parent of the progress
  // window and owner of the boxes while none is up; none for a test.
  void SetWindow(HWND window);

  // Waits for the previous worker, drops its queued statuses, resets the
  // transfer state, starts the job and runs the progress window modally.
  // kProgressDone or kProgressFailed once the job has ended (its worker has
  // gone; Outcome() tells how); kProgressCancelled at once after a Cancel,
  // with the cancel flag set; -1 when no worker could be started. A Cancel
  // that came after the job had shown its failure is no cancel: the job
  // ends as failed.
  INT_PTR Run(JobKind kind, const JobDescription& job);
  // Waits until the worker of the last job has ended; the window (when set)
  // takes no input meanwhile but keeps painting.
  void WaitForWorker();
  // How the last job ended; read after Run returned done or failed, or
  // after WaitForWorker.
  JobOutcome Outcome() const { return outcome_; }

  // Any thread: one message box of the program, owned as described above.
  MsgAnswer ShowBox(const std::string& text, MsgIcon icon, MsgButtons buttons) {
    return boxes_.Show(text, icon, buttons);
  }
  MsgAnswer ShowBox(const Message& message) { return ShowBox(message.text, message.icon, message.buttons); }

  // JobEvents, for the worker. A JOB_PROGRESS is posted only when none is
  // waiting to be handled (its handler reads the newest state): a fast job
  // never queues statuses ahead of the window's painting.
  void OnJobStatus(JobKind kind, JobStatus status) override;
  TransferState& Transfer() override { return transfer_; }
  MsgAnswer Show(const Message& message) override { return wording_.Show(message); }

  // The hidden window the statuses are posted to.
  HWND StatusWindow() const { return statusWindow_; }

 private:
  static LRESULT CALLBACK StatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static unsigned Worker(void* runner);
  void DropStaleStatuses();
  INT_PTR RunProgressWindow();

  JobEnvironment& environment_;
  MessageSink& wording_;
  const JobFunction run_;
  const JobTexts& texts_;
  HWND window_ = nullptr;
  HWND statusWindow_ = nullptr;
  CJobMessageOwner boxes_;
  CProgressDialog* progress_ = nullptr;
  TransferState transfer_;
  // Of the running job; written while no worker runs.
  JobKind kind_ = JobKind::Read;
  JobDescription job_;
  JobOutcome outcome_ = JobOutcome::Failed;  // written by the worker as it ends
  std::atomic<bool> progressPosted_{false};  // a JOB_PROGRESS is queued and not yet handled
  HANDLE workerDone_;
};

}  // namespace dw
