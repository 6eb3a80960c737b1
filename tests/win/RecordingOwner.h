// SPDX-License-Identifier: MIT
// A job environment and events for running the core's jobs inside a test: records posted
// statuses and shown messages, answers questions with Yes, and builds its
// devices on the given Win32 calls.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "JobEnvironment.h"
#include "JobEvents.h"
#include "WinFloppyDevice.h"

namespace dw {
namespace test {

class RecordingOwner : public JobEnvironment, public JobEvents {
 public:
  explicit RecordingOwner(WinDeviceApi& api) : api_(api) {}

  void OnJobStatus(JobKind kind, JobStatus status) override { statuses.emplace_back(kind, status); }
  TransferState& Transfer() override { return transfer; }
  MsgAnswer Show(const Message& message) override {
    messages.emplace_back(message.id, message.text);
    return MsgAnswer::Yes;
  }
  std::unique_ptr<FloppyDevice> CreateDevice(const std::string& drive) override {
    return CreateFloppyDeviceOn(drive, api_);
  }

  int LastStatus() const { return statuses.empty() ? -1 : statuses.back().second; }
  std::vector<int> MessageIds() const {
    std::vector<int> ids;
    for (const auto& m : messages) ids.push_back(m.first);
    return ids;
  }

  TransferState transfer;
  std::vector<std::pair<JobKind, int>> statuses;
  std::vector<std::pair<int, std::string>> messages;

 private:
  WinDeviceApi& api_;
};

}  // namespace test
}  // namespace dw
