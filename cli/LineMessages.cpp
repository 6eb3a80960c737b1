// SPDX-License-Identifier: MIT
#include "LineMessages.h"

#include <cstdio>

#include "ControlCharacters.h"

namespace dw {

const char* MessageLabel(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Stop: return "error: ";
    case MsgIcon::Exclamation: return "warning: ";
    case MsgIcon::Information: return "note: ";
    case MsgIcon::Question: return "";
  }
  return "";
}

MsgAnswer CLineMessages::Show(const Message& message) {
  // Names from a disk are untrusted: on a terminal they must not act as commands.
  const std::string shown = ForStandardError(message.text);
  std::fprintf(stderr, "diskwright: %s%s\n", MessageLabel(message.icon), shown.c_str());
  return message.buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
}

}  // namespace dw
