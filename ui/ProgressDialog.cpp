#include "ProgressDialog.h"

#include "JobOwner.h"
#include "Messages.h"
#include "WinApp.h"

namespace dw {

CProgressDialog::CProgressDialog(HWND parent, UINT amountTextId)
    : CMyDialog(IDD_PROGRESS, parent), amountTextId_(amountTextId) {}

BOOL CProgressDialog::OnInitDialog() {
  CMyDialog::OnInitDialog();
  progress_.Attach(m_hWnd, IDC_PROGRESS_BAR);
  progress_.SetRange(0, 100);
  progress_.SetStep(1);
  return TRUE;
}

void CProgressDialog::OnOK() {}

void CProgressDialog::ShowProgress(UINT statusTextId, const TransferState& state) {
  const int percent = state.percent;
  SetItemText(IDC_PROGRESS_STATUS, FormatText(LoadResString(statusTextId).c_str(), {state.KindText()}));
  SetItemText(IDC_PROGRESS_AMOUNT, FormatText(LoadResString(amountTextId_).c_str(),
                                                  {static_cast<unsigned>(state.kBCopied), state.RateText()}));
  progress_.SetPos(percent);
  SetText(FormatText("Progress [%d%%]", {percent}));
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
