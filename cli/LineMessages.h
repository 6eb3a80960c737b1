// SPDX-License-Identifier: MIT
// Messages of a command that asks nothing (--list, --extract): each a line
// on standard error, "diskwright: error: ...", "warning: ..." or "note:
// ...", a question answered No.
#pragma once

#include <string>

#include "MessageSink.h"

namespace dw {

// The label of a message line, as careful Unix tools write it ("error: ",
// "warning: ", "note: "); a question has none.
const char* MessageLabel(MsgIcon icon);

class CLineMessages : public MessageSink {
 public:
  MsgAnswer Show(const Message& message) override;

  // Shows the diskwright string `text` (already formatted) with `icon`.
  void Say(int id, const std::string& text, MsgIcon icon) { ShowMessage(id, text, icon, MsgButtons::Ok); }
};

}  // namespace dw
