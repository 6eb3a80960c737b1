// SPDX-License-Identifier: MIT
#include "CommunicatorDlg.h"

#include "Messages.h"
#include "OnlineIds.h"
#include "OnlineReplies.h"

namespace dw {

CCommunicatorDlg::CCommunicatorDlg(HWND parent, OnlineSetup setup)
    : COnlineDialog(IDD_COMMUNICATOR, parent, true, std::move(setup)) {}

BOOL CCommunicatorDlg::OnInitDialog() {
  if (!InitOnlineDialog()) return TRUE;
  EnableItem(IDC_COMMUNICATOR_MESSAGE, false);
  StartRequest(std::make_shared<COnlineGet>(m_hWnd, Server(), kCommunicatorPath));
  return TRUE;
}

void CCommunicatorDlg::OnReply(COnlineRequest& request) {
  std::vector<std::string> lines;
  if (!TakeReplyLines(request, &lines)) return;
  CommunicatorInfo info = ParseCommunicatorReply(lines);
  if (info.HasLink())
    ShowLinkLine(info.linkText, info.linkAddress);
  else
    SetStatus(MessageText(IDS_CONNECTION_ESTABLISHED));
  EnableItem(IDC_COMMUNICATOR_MESSAGE, true);
  SetEditText(IDC_COMMUNICATOR_MESSAGE, info.message);
}

}  // namespace dw
