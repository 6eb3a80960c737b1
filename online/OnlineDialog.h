// SPDX-License-Identifier: MIT
// The base of the three online dialogs: the availability and connection
// test, the status line (static 1003), the link line (static 1004, a
// CHyperLink in the update check and the communicator), and the one request
// the dialog has at a time. The server and the program's version come from
// the program that shows the dialog (OnlineSetup).
//
// Messages (WindowProc):
//   WM_ONLINE_REPLY   OnReply, for the dialog's own current request only
//   WM_DESTROY        sets the request's closed flag
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HyperLink.h"
#include "MyDialog.h"
#include "OnlineRequest.h"

namespace dw {

// What the online dialogs take from the program that shows them.
struct OnlineSetup {
  // The vendor's server as the program's settings name it now ("host" or
  // "host:port"; empty for the build's default host). Asked for every
  // request, so a changed setting counts from the next request on.
  std::function<std::string()> serverSetting;
  // The program's own version: the update check tells whether another one
  // is offered, the feedback form sends it.
  std::string programVersion;
};

class COnlineDialog : public CMyDialog {
 public:
  // `withLink`: static 1004 is a link line.
  COnlineDialog(UINT templateId, HWND parent, bool withLink, OnlineSetup setup);

  void DoDataExchange(CDataExchange* dx) override;
  bool WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  const CHyperLink& LinkLine() const { return link_; }

 protected:
  // The CMyDialog initialisation and the availability and connection test;
  // false when the test ended the dialog. Then the link colours: blue in
  // every state.
  bool InitOnlineDialog();
  // Makes `request` the dialog's request and starts its worker.
  void StartRequest(std::shared_ptr<COnlineRequest> request);
  // The worker of the current request has finished (window thread).
  virtual void OnReply(COnlineRequest& request) = 0;
  // For the GET dialogs: the reply's lines when it arrived whole; otherwise
  // the status line tells the failure and the result is false.
  bool TakeReplyLines(COnlineRequest& request, std::vector<std::string>* lines);

  // The status line, and a result edit control; the texts bounded as
  // BoundedLineText and BoundedEditText say.
  void SetStatus(const std::string& text);
  void SetEditText(int id, const std::string& text);
  // Shows `text` in place of the status line: as a link opening `address`
  // when that is a web address, else as the status line's plain text.
  void ShowLinkLine(const std::string& text, const std::string& address);
  void EnableItem(int id, bool enable);

  // The server for a request made now.
  ServerAddress Server() const;
  const std::string& ProgramVersion() const { return setup_.programVersion; }

 private:
  const bool withLink_;
  const OnlineSetup setup_;
  CHyperLink link_;
  std::shared_ptr<COnlineRequest> request_;
};

}  // namespace dw
