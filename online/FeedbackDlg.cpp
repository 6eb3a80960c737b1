// SPDX-License-Identifier: MIT
#include "FeedbackDlg.h"

#include "HttpAccess.h"
#include "Messages.h"
#include "OnlineIds.h"

namespace dw {

namespace {

struct ListEntries {
  int id;
  std::initializer_list<const char*> entries;
};

const ListEntries kLists[] = {
    {IDC_FEEDBACK_ABOUT, {"The program in general", "An interface design issue", "A feature suggestion", "A bug"}},
    {IDC_FEEDBACK_PROBLEM, {"Not a problem", "Noticeable", "Annoying", "Intolerable"}},
    {IDC_FEEDBACK_USED, {"At home", "At work", "Both at home and work"}},
};

const int kFormControls[] = {IDC_FEEDBACK_SUBMIT, IDC_FEEDBACK_ABOUT,   IDC_FEEDBACK_PROBLEM,
                             IDC_FEEDBACK_USED,   IDC_FEEDBACK_EMAIL,   IDC_FEEDBACK_COMMENT};

}  // namespace

WindowsVersion CurrentWindowsVersion() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  WindowsVersion version;
  if (!GetVersionExA(&info)) return version;
  version.platformId = info.dwPlatformId;
  version.major = info.dwMajorVersion;
  version.minor = info.dwMinorVersion;
  version.build = info.dwBuildNumber;
  version.servicePack.assign(info.szCSDVersion, strnlen(info.szCSDVersion, sizeof info.szCSDVersion));
  return version;
}

HttpOutcome CFeedbackRequest::Run(const ServerAddress& server, std::string*) {
  return HttpPost(server, kFeedbackPath, BuildFeedbackBody(fields_, programVersion_, CurrentWindowsVersion()));
}

CFeedbackDlg::CFeedbackDlg(HWND parent, OnlineSetup setup)
    : COnlineDialog(IDD_FEEDBACK, parent, false, std::move(setup)) {}

BOOL CFeedbackDlg::OnInitDialog() {
  if (!InitOnlineDialog()) return TRUE;
  for (const ListEntries& list : kLists) {
    HWND box = GetDlgItem(list.id);
    for (const char* entry : list.entries) SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    SendMessageA(box, CB_SETCURSEL, 0, 0);
  }
  return TRUE;
}

bool CFeedbackDlg::OnCommand(WORD id, WORD code, HWND control) {
  if (id == IDC_FEEDBACK_SUBMIT) {
    OnSubmit();
    return true;
  }
  return COnlineDialog::OnCommand(id, code, control);
}

void CFeedbackDlg::EnableForm(bool enable) {
  for (int id : kFormControls) EnableItem(id, enable);
}

void CFeedbackDlg::OnSubmit() {
  FeedbackFields fields;
  fields.about = ItemText(IDC_FEEDBACK_ABOUT);
  fields.problem = ItemText(IDC_FEEDBACK_PROBLEM);
  fields.used = ItemText(IDC_FEEDBACK_USED);
  fields.email = ItemText(IDC_FEEDBACK_EMAIL);
  fields.comment = ItemText(IDC_FEEDBACK_COMMENT);
  EnableForm(false);
  if (fields.comment.empty()) {
    EndDialog(0);
    return;
  }
  fields.about = EncodeFormValue(fields.about);
  fields.problem = EncodeFormValue(fields.problem);
  fields.used = EncodeFormValue(fields.used);
  fields.email = EncodeFormValue(fields.email);
  fields.comment = EncodeComment(fields.comment);
  SetStatus(MessageText(IDS_CONNECTING));
  StartRequest(std::make_shared<CFeedbackRequest>(m_hWnd, Server(), std::move(fields), ProgramVersion()));
}

void CFeedbackDlg::OnReply(COnlineRequest& request) {
  switch (request.Outcome()) {
    case HttpOutcome::Done:
      EndDialog(0);
      return;
    case HttpOutcome::WriteFailed:
    case HttpOutcome::ReadFailed:
      SetStatus(MessageText(IDS_TRANSFER_FAILED));
      break;
    case HttpOutcome::SendFailed:
    default:
      SetStatus(MessageText(IDS_SERVER_UNRESOLVED));
      break;
  }
  EnableForm(true);
}

}  // namespace dw
