// SPDX-License-Identifier: MIT
// Where the core shows its messages: a message box on Windows, a line on
// standard error on Linux, a recorder in tests. Texts are already formatted;
// the string ID travels along so an owner can map it to its own table.
#pragma once

#include <cstdint>
#include <string>

namespace dw {

enum class MsgIcon { Stop, Question, Exclamation, Information };
enum class MsgButtons { Ok, YesNo };
enum class MsgAnswer { Ok, Yes, No };

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual MsgAnswer ShowMessage(int id, const std::string& text, MsgIcon icon, MsgButtons buttons) = 0;

  // How device failures are told, where a front end says more than the
  // drive letter and the bare error code (the Linux one: the device's path
  // and the system's reason). An empty reason keeps the bare code.
  virtual std::string DriveDisplayName(const std::string& drive) { return drive; }
  virtual std::string DeviceErrorReason(uint32_t) { return std::string(); }
  // What the user can do about a drive that could not be opened; empty
  // when there is nothing to say.
  virtual std::string DeviceAccessHint(const std::string&, uint32_t) { return std::string(); }
};

}  // namespace dw
