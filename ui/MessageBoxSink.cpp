// SPDX-License-Identifier: MIT
#include "MessageBoxSink.h"

#include "WinApp.h"

namespace dw {

UINT MessageBoxFlags(MsgIcon icon, MsgButtons buttons) {
  UINT flags = buttons == MsgButtons::YesNo ? MB_YESNO : buttons == MsgButtons::YesNoCancel ? MB_YESNOCANCEL : MB_OK;
  switch (icon) {
    case MsgIcon::Stop: return flags | MB_ICONSTOP;
    case MsgIcon::Question: return flags | MB_ICONQUESTION;
    case MsgIcon::Exclamation: return flags | MB_ICONEXCLAMATION;
    case MsgIcon::Information: return flags | MB_ICONINFORMATION;
  }
  return flags;
}

MsgAnswer AnswerOf(int answer, MsgButtons buttons) {
  if (buttons == MsgButtons::Ok) return MsgAnswer::Ok;
  if (answer == IDYES) return MsgAnswer::Yes;
  if (buttons == MsgButtons::YesNoCancel && answer != IDNO) return MsgAnswer::Cancel;
  return MsgAnswer::No;
}

MsgAnswer ShowMessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) {
  return AnswerOf(AfxMessageBox(text, MessageBoxFlags(icon, buttons)), buttons);
}

}  // namespace dw
