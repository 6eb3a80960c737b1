// SPDX-License-Identifier: MIT
// "Feedback" (template 138): the user classifies a comment, may give an
// e-mail address, and Submit posts the form to the vendor's server. The form
// closes once the transfer has gone through; after a failure it can be sent
// again.
//
// Commands (OnCommand): 1023 OnSubmit; Cancel (2) closes at any time.
#pragma once

#include "FeedbackForm.h"
#include "OnlineDialog.h"

namespace dw {

class CFeedbackDlg : public COnlineDialog {
 public:
  CFeedbackDlg(HWND parent, OnlineSetup setup);

  BOOL OnInitDialog() override;
  bool OnCommand(WORD id, WORD code, HWND control) override;

 protected:
  void OnReply(COnlineRequest& request) override;

 private:
  void OnSubmit();
  void EnableForm(bool enable);
};

// The POST of one submitted form: the body is built on the worker from the
// encoded fields, the program's version and the Windows version.
class CFeedbackRequest : public COnlineRequest {
 public:
  CFeedbackRequest(HWND dialog, ServerAddress server, FeedbackFields fields, std::string programVersion)
      : COnlineRequest(dialog, std::move(server)),
        fields_(std::move(fields)),
        programVersion_(std::move(programVersion)) {}

 protected:
  HttpOutcome Run(const ServerAddress& server, std::string* reply) override;

 private:
  const FeedbackFields fields_;
  const std::string programVersion_;
};

// GetVersionExA's answer.
WindowsVersion CurrentWindowsVersion();

}  // namespace dw
