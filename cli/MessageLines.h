// SPDX-License-Identifier: MIT
// The messages of the Linux program: each a line on standard error,
// "diskwright: error: ...", "warning:" or "note:", a question with "[y/N]"
// and its answer (from the terminal, --replace, --resume, or No without a
// terminal; after a cancel signal nothing more is asked);
// device failures name the device, the system's reason and the group that
// may use the drive.
#pragma once

#include <cstdint>
#include <string>

#include "ErrorStream.h"
#include "MessageSink.h"

namespace dw {

class CMessageLines : public MessageSink {
 public:
  // `replace`: the questions whether to replace an image are answered Yes
  // (and the resume question No); `resume`: the resume question is answered Yes.
  CMessageLines(CErrorStream& errors, bool replace, bool resume)
      : errors_(errors), replace_(replace), resume_(resume) {}

  MsgAnswer Show(const Message& message) override;
  std::string DriveDisplayName(const std::string& drive) override;
  std::string DeviceErrorReason(uint32_t code) override;
  std::string DeviceAccessHint(const std::string& drive, uint32_t code) override;

  // An error of the message table.
  void ShowError(int id, const std::string& text) { ShowMessage(id, text, MsgIcon::Stop, MsgButtons::Ok); }
  // A line of its own ("diskwright: done: ..."), with the bell after it when asked for.
  void ShowLine(const std::string& line, bool bell);

 private:
  MsgAnswer Answer(const Message& message);

  CErrorStream& errors_;
  const bool replace_;
  const bool resume_;
  bool resumeRefused_ = false;  // the resume question had no answer: the replace question is not asked
};

// "A: (/dev/fd0)": a drive letter with the device or file it stands for.
std::string DriveText(const std::string& drive);

}  // namespace dw
