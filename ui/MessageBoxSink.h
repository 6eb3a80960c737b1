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
// `text` with a line break put into each word (a run without spaces, such
// as a long path) that is too wide for a box on the screen, after a
// backslash where the part allows: a message box is as wide as its widest
// word, and a name of 255 characters would run off the screen.
std::string BreakWideWords(const std::string& text);
// Shows `text` in a message box of the application and returns the answer.
MsgAnswer ShowMessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons);

class CMessageBoxSink : public MessageSink {
 public:
  MsgAnswer Show(const Message& message) override {
    return ShowMessageBox(message.text, message.icon, message.buttons);
  }
};

}  // namespace dw
