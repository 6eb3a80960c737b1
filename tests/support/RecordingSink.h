// SPDX-License-Identifier: MIT
// A message sink that records what was shown and answers questions from a script.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "MessageSink.h"

namespace dw::test {

struct ShownMessage {
  int id;
  std::string text;
  MsgIcon icon;
  MsgButtons buttons;
  MsgKind kind = MsgKind::Note;
};

class RecordingSink : public MessageSink {
 public:
  MsgAnswer Show(const Message& m) override {
    std::lock_guard<std::mutex> lock(mutex_);
    shown.push_back({m.id, m.text, m.icon, m.buttons, m.kind});
    if (m.buttons != MsgButtons::YesNo) return MsgAnswer::Ok;
    if (answers.empty()) return MsgAnswer::No;
    MsgAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::vector<int> Ids() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int> ids;
    for (const ShownMessage& m : shown) ids.push_back(m.id);
    return ids;
  }

  std::vector<ShownMessage> shown;
  std::deque<MsgAnswer> answers;  // for Yes/No questions, in order; No when empty

 private:
  mutable std::mutex mutex_;
};

}  // namespace dw::test
