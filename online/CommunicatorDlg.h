// SPDX-License-Identifier: MIT
// "Communicator" (template 142): fetches communicator.txt and shows the
// vendor's message, optionally with a link.
#pragma once

#include "OnlineDialog.h"

namespace dw {

class CCommunicatorDlg : public COnlineDialog {
 public:
  CCommunicatorDlg(HWND parent, OnlineSetup setup);

  BOOL OnInitDialog() override;

 protected:
  void OnReply(COnlineRequest& request) override;
};

}  // namespace dw
