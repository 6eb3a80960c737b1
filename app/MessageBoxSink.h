// The core's messages as message boxes captioned with the application title.
#pragma once

#include "JobHost.h"
#include "MessageSink.h"
#include "WinApp.h"

namespace dw {

inline MsgAnswer ShowMessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) {
  int answer = AfxMessageBox(text, MessageBoxFlags(icon, buttons));
  if (buttons == MsgButtons::YesNo) return answer == IDYES ? MsgAnswer::Yes : MsgAnswer::No;
  return MsgAnswer::Ok;
}

class CMessageBoxSink : public MessageSink {
 public:
  MsgAnswer ShowMessage(int, const std::string& text, MsgIcon icon, MsgButtons buttons) override {
    return ShowMessageBox(text, icon, buttons);
  }
};

}  // namespace dw
