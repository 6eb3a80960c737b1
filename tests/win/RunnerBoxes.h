// SPDX-License-Identifier: MIT
// For test programs that run a job through the job runner: the job's
// messages shown as the programs show them, as boxes of the runner.
#pragma once

#include "JobRunner.h"

namespace dw {
namespace test {

class RunnerBoxes : public MessageSink {
 public:
  CJobRunner* runner = nullptr;  // set once the runner is made
  MsgAnswer Show(const Message& message) override { return runner->ShowBox(message); }
};

}  // namespace test
}  // namespace dw
