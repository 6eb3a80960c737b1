// SPDX-License-Identifier: MIT
// The core's messages as message boxes captioned with the application title:
// the one mapping of the core's icons, buttons and answers onto the system's,
// for both programs.
#pragma once

#include <windows.h>

#include <string>

#include "MessageSink.h"

namespace dw {

// Flags of a message box for the core's icon and buttons.
UINT MessageBoxFlags(MsgIcon icon, MsgButtons buttons);
// The core's answer for the system's answer `answer` of a box with `buttons`
// (Cancel, and closing the box, of Yes/No/Cancel is Cancel).
MsgAnswer AnswerOf(int answer, MsgButtons buttons);
// Shows `text` in a message box of the application and returns the answer.
MsgAnswer ShowMessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons);

class CMessageBoxSink : public MessageSink {
 public:
  MsgAnswer Show(const Message& message) override {
    return ShowMessageBox(message.text, message.icon, message.buttons);
  }
};

}  // namespace dw
