// SPDX-License-Identifier: MIT
#include "UpdateCheckDlg.h"

#include "Messages.h"
#include "OnlineIds.h"
#include "OnlineReplies.h"

namespace dw {

CUpdateCheckDlg::CUpdateCheckDlg(HWND parent, OnlineSetup setup)
    : COnlineDialog(IDD_UPDATE_CHECK, parent, true, std::move(setup)) {}

BOOL CUpdateCheckDlg::OnInitDialog() {
  if (!InitOnlineDialog()) return TRUE;
  EnableItem(IDC_UPDATE_HISTORY, false);
  StartRequest(std::make_shared<COnlineGet>(m_hWnd, Server(), kUpdatePath));
  return TRUE;
}

void CUpdateCheckDlg::OnReply(COnlineRequest& request) {
  std::vector<std::string> lines;
  if (!TakeReplyLines(request, &lines)) return;
  UpdateInfo info = ParseUpdateReply(lines);
  if (info.newestVersion != ProgramVersion())
    ShowLinkLine(FormatMessageId(IDS_UPDATE_AVAILABLE, {info.newestVersion}), info.downloadAddress);
  else
    SetStatus(MessageText(IDS_NO_UPDATE));
  EnableItem(IDC_UPDATE_HISTORY, true);
  SetEditText(IDC_UPDATE_HISTORY, info.history);
}

}  // namespace dw
