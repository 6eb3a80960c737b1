// SPDX-License-Identifier: MIT
// Runs one transfer job the way the programs' windows do: a hidden owner
// window receives the job's status messages and drives the modal progress
// window; the job runs on a worker thread and shows its messages itself.
// Used by the command-line runner and by the tests.
#pragma once

#include <windows.h>

#include "JobDescription.h"
#include "JobMessageOwner.h"
#include "JobOutcome.h"
#include "JobOwner.h"
#include "ProgressDialog.h"

namespace dw {

enum class JobKind { Read, Write };

class CJobHost : public JobOwner {
 public:
  // `readTextId`/`writeTextId`/`amountTextId`: the status strings of the
  // program's table.
  CJobHost(UINT readTextId = 108, UINT writeTextId = 109, UINT amountTextId = 57677);
  ~CJobHost() override;
  CJobHost(const CJobHost&) = delete;
  CJobHost& operator=(const CJobHost&) = delete;

  // Waits for the previous worker, drops its queued status messages, resets
  // the progress, starts the job described by `job` and runs the progress
  // window modally: kProgressDone, kProgressFailed or kProgressCancelled (-1
  // when nothing could be started). After a cancel the cancel flag is set;
  // the worker stops after its current chunk. A Cancel that came after the
  // job had shown its failure counts as kProgressFailed.
  INT_PTR RunJob(JobKind kind, const JobDescription& job);
  // Waits until the worker of the last job has ended.
  void WaitForWorker();
  // How the last job ended; read after WaitForWorker.
  JobOutcome Outcome() const { return outcome_; }

  void PostJobStatus(unsigned message, int status) override;
  TransferState& Transfer() override { return transfer_; }
  MsgAnswer ShowMessage(int id, const std::string& text, MsgIcon icon, MsgButtons buttons) override;

  HWND Window() const { return window_; }

 private:
  static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static unsigned Worker(void* host);

  UINT readTextId_, writeTextId_, amountTextId_;
  HWND window_ = nullptr;
  TransferState transfer_;
  CProgressDialog* progress_ = nullptr;
  CJobMessageOwner messages_;
  JobKind kind_ = JobKind::Read;
  JobDescription job_;  // of the running job; set while no worker runs
  JobOutcome outcome_ = JobOutcome::Failed;
  HANDLE workerDone_;
};

}  // namespace dw
