// SPDX-License-Identifier: MIT
#include "OnlineDialog.h"

#include "HttpAccess.h"
#include "Messages.h"
#include "OnlineIds.h"
#include "OnlineReplies.h"

namespace dw {

namespace {

constexpr COLORREF kLinkBlue = RGB(0, 0, 255);

}  // namespace

COnlineDialog::COnlineDialog(UINT templateId, HWND parent, bool withLink, OnlineSetup setup)
    : CMyDialog(templateId, parent), withLink_(withLink), setup_(std::move(setup)) {}

void COnlineDialog::DoDataExchange(CDataExchange* dx) {
  CMyDialog::DoDataExchange(dx);
  if (withLink_) DDX_Control(dx, IDC_ONLINE_LINK, link_);
}

bool COnlineDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_ONLINE_REPLY:
      if (request_ && request_->IsReply(lParam)) OnReply(*request_);
      *result = 0;
      return true;
    case WM_DESTROY:
      if (request_) request_->Close();
      break;
    default:
      break;
  }
  return CMyDialog::WindowProc(message, wParam, lParam, result);
}

bool COnlineDialog::InitOnlineDialog() {
  CMyDialog::OnInitDialog();
  if (CheckOnlineAvailability() != 0) {
    EndDialog(0);
    return false;
  }
  if (withLink_) CHyperLink::SetLinkColours(kLinkBlue, kLinkBlue, kLinkBlue, kLinkBlue);
  return true;
}

void COnlineDialog::StartRequest(std::shared_ptr<COnlineRequest> request) {
  if (request_) request_->Close();  // a finished earlier request
  request_ = std::move(request);
  if (!StartOnlineRequest(request_)) OnReply(*request_);  // its outcome stays "not sent"
}

bool COnlineDialog::TakeReplyLines(COnlineRequest& request, std::vector<std::string>* lines) {
  switch (request.Outcome()) {
    case HttpOutcome::Done:
      *lines = SplitReplyLines(request.Reply());
      return true;
    case HttpOutcome::ReadFailed:
    case HttpOutcome::WriteFailed:
      SetStatus(MessageText(IDS_TRANSFER_FAILED));
      return false;
    case HttpOutcome::SendFailed:
    default:
      SetStatus(MessageText(IDS_SERVER_UNRESOLVED));
      return false;
  }
}

void COnlineDialog::SetStatus(const std::string& text) { SetItemText(IDC_ONLINE_STATUS, BoundedLineText(text)); }

void COnlineDialog::SetEditText(int id, const std::string& text) { SetItemText(id, BoundedEditText(text)); }

void COnlineDialog::ShowLinkLine(const std::string& text, const std::string& address) {
  if (!withLink_ || !IsWebAddress(address)) {
    SetStatus(text);
    return;
  }
  SetItemText(IDC_ONLINE_LINK, BoundedLineText(text));
  link_.SetTarget(address);  // also fits the control to the new text
  ShowWindow(GetDlgItem(IDC_ONLINE_STATUS), SW_HIDE);
  ShowWindow(GetDlgItem(IDC_ONLINE_LINK), SW_SHOW);
}

void COnlineDialog::EnableItem(int id, bool enable) { EnableWindow(GetDlgItem(id), enable ? TRUE : FALSE); }

ServerAddress COnlineDialog::Server() const {
  return OnlineServer(setup_.serverSetting ? setup_.serverSetting() : std::string());
}

}  // namespace dw
