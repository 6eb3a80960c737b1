// Where the core shows its messages: a message box on Windows, a line on
// standard error on Linux, a recorder in tests. Texts are already formatted;
// the string ID travels along so an owner can map it to its own table.
#pragma once

#include <string>

namespace dw {

enum class MsgIcon { Stop, Question, Exclamation, Information };
enum class MsgButtons { Ok, YesNo };
enum class MsgAnswer { Ok, Yes, No };

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual MsgAnswer ShowMessage(int id, const std::string& text, MsgIcon icon, MsgButtons buttons) = 0;
};

}  // namespace dw
