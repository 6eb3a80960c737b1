// SPDX-License-Identifier: MIT
#include "ProgressDialog.h"

#include "JobEvents.h"
#include "Messages.h"
#include "WinApp.h"

namespace dw {

CProgressDialog::CProgressDialog(HWND parent, UINT amountTextId, const ProgressLayout& layout)
    : CMyDialog(layout.templateId, parent), amountTextId_(amountTextId), layout_(layout) {}

BOOL CProgressDialog::OnInitDialog() {
  CMyDialog::OnInitDialog();
  if (!layout_.toolTips) toolTips_.DestroyWindow();
  progress_.Attach(m_hWnd, layout_.barId);
  progress_.SetRange(0, 100);
  progress_.SetStep(1);
  if (messageOwner_) messageOwner_->SetProgress(m_hWnd);
  return TRUE;
}

bool CProgressDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DESTROY && messageOwner_) messageOwner_->SetProgress(nullptr);
  return CMyDialog::WindowProc(message, wParam, lParam, result);
}

void CProgressDialog::OnOK() {}

void CProgressDialog::OnCancel() {
  if (messageOwner_ && messageOwner_->BoxOpen()) return;
  CMyDialog::OnCancel();
}

// The lines, the bar and the caption from one reading of the numbers, so
// that they name the same phase of the job.
void CProgressDialog::ShowProgress(UINT statusTextId, const TransferState& state) {
  const TransferState::View view = state.Snapshot();
  if (view.retryPass > 0) {
    SetItemText(layout_.statusId, FormatText(LoadResString(layout_.retryTextId).c_str(),
                                             {view.retrySectors, view.retryPass, view.retryPasses}));
  } else {
    const UINT textId = view.verifying ? layout_.verifyTextId : statusTextId;
    SetItemText(layout_.statusId, FormatText(LoadResString(textId).c_str(), {state.KindText()}));
  }
  const UINT amountId = view.verifying && layout_.verifyAmountTextId ? layout_.verifyAmountTextId : amountTextId_;
  SetItemText(layout_.amountId, FormatText(LoadResString(amountId).c_str(), {view.kBCopied, state.RateText()}));
  progress_.SetPos(view.percent);
  if (layout_.caption) SetText(layout_.caption(view));
}

LRESULT CProgressDialog::OnJobStatus(UINT statusTextId, WPARAM status, const TransferState& state) {
  if (!IsModalRunning()) return 0;
  switch (status) {
    case JOB_PROGRESS:
      ShowProgress(statusTextId, state);
      break;
    case JOB_DONE:
      EndDialog(kProgressDone);
      break;
    case JOB_FAILED:
      EndDialog(kProgressFailed);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace dw
