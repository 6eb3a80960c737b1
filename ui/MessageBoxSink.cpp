// SPDX-License-Identifier: MIT
#include "MessageBoxSink.h"

#include "WinApp.h"

namespace dw {

UINT MessageBoxFlags(MsgIcon icon, MsgButtons buttons) {
  UINT flags = buttons == MsgButtons::YesNo ? MB_YESNO : MB_OK;
  switch (icon) {
    case MsgIcon::Stop: return flags | MB_ICONSTOP;
    case MsgIcon::Question: return flags | MB_ICONQUESTION;
    case MsgIcon::Exclamation: return flags | MB_ICONEXCLAMATION;
    case MsgIcon::Information: return flags | MB_ICONINFORMATION;
  }
  return flags;
}

MsgAnswer ShowMessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) {
  const int answer = AfxMessageBox(text, MessageBoxFlags(icon, buttons));
  if (buttons == MsgButtons::YesNo) return answer == IDYES ? MsgAnswer::Yes : MsgAnswer::No;
  return MsgAnswer::Ok;
}

}  // namespace dw
