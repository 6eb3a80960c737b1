// SPDX-License-Identifier: MIT
// "Checking Updates" (template 131): fetches index.txt and tells whether a
// version other than this one is offered, with the version history.
#pragma once

#include "OnlineDialog.h"

namespace dw {

class CUpdateCheckDlg : public COnlineDialog {
 public:
  CUpdateCheckDlg(HWND parent, OnlineSetup setup);

  BOOL OnInitDialog() override;

 protected:
  void OnReply(COnlineRequest& request) override;
};

}  // namespace dw
