// SPDX-License-Identifier: MIT
// The modal progress window of a running transfer job (template 130). The
// job never touches it: the owner's handler of the job's status message calls
// OnJobStatus, which updates the window from the transfer state or ends it.
// Results: 0 after JOB_DONE, 1 after JOB_FAILED, 2 (IDCANCEL) after Cancel.
#pragma once

#include <string>

#include "JobMessageOwner.h"
#include "MyDialog.h"
#include "ProgressIds.h"
#include "TransferState.h"

namespace dw {

constexpr INT_PTR kProgressDone = 0;
constexpr INT_PTR kProgressFailed = 1;
constexpr INT_PTR kProgressCancelled = IDCANCEL;

// Template and control IDs of a program's progress window, and the caption
// that follows the job's progress ("Progress [42%]"), where it does.
struct ProgressLayout {
  UINT templateId = IDD_PROGRESS;
  int barId = IDC_PROGRESS_BAR;
  int statusId = IDC_PROGRESS_STATUS;
  int amountId = IDC_PROGRESS_AMOUNT;
  // The caption for the state's numbers; none: the caption stays as it is.
  std::string (*caption)(const TransferState::View& view) = nullptr;
  // The status text while a write job verifies: "Verifying floppy (%s)" of
  // the program's table.
  UINT verifyTextId = 0;
  // Tooltips from the string table; off where the table's low IDs are
  // messages (diskhatch's string 2 would name the Cancel button).
  bool toolTips = true;
  // "Retrying %d unreadable sectors, pass %d of %d" of the program's table:
  // the status while an emergency read retries its unreadable sectors.
  UINT retryTextId = 0;
  // "%d kB verified (%s kB/sec)": the amount line while the job verifies.
  UINT verifyAmountTextId = 0;
};

class CProgressDialog : public CMyDialog {
 public:
  // `amountTextId`: the "%d kB copied (%s kB/sec)" string of the program's table.
  CProgressDialog(HWND parent, UINT amountTextId, const ProgressLayout& layout);

  // Before DoModal: the job's message boxes belong to this window while it
  // is up.
  void SetMessageOwner(CJobMessageOwner* owner) { messageOwner_ = owner; }

  BOOL OnInitDialog() override;
  bool WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // Enter must not end the window while its job runs; only Cancel (or Esc) does.
  void OnOK() override;
  // No Cancel while one of the job's message boxes is open on this window.
  void OnCancel() override;

  // The owner's status handler: `statusTextId` is "Reading floppy (%s)" or
  // "Writing floppy (%s)" of the program's table (the layout's verify text
  // while the job verifies). JOB_PROGRESS updates the texts, bar and title;
  // JOB_DONE and JOB_FAILED end the modal run. Ignored while the window is
  // not running. Returns 0.
  LRESULT OnJobStatus(UINT statusTextId, WPARAM status, const TransferState& state);

 private:
  void ShowProgress(UINT statusTextId, const TransferState& state);

  CProgressCtrl progress_;
  UINT amountTextId_;
  ProgressLayout layout_;
  CJobMessageOwner* messageOwner_ = nullptr;
};

}  // namespace dw
