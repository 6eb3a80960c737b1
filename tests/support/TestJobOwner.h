// SPDX-License-Identifier: MIT
// A job's environment and events for tests: the jobs run on the calling
// thread against an in-memory disk, statuses and messages are recorded, and
// the clock is ours.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "JobEnvironment.h"
#include "JobEvents.h"
#include "MemoryFloppyDevice.h"
#include "RecordingSink.h"

namespace dw::test {

class TestJobOwner : public JobEnvironment, public JobEvents {
 public:
  explicit TestJobOwner(std::shared_ptr<MemoryDisk> disk) : disk(std::move(disk)) {}

  void OnJobStatus(JobKind kind, JobStatus status) override {
    posted.push_back({kind, status});
    if (onPost) onPost(*this, status);
  }
  TransferState& Transfer() override { return state; }
  std::unique_ptr<FloppyDevice> CreateDevice(const std::string& drive) override {
    drives.push_back(drive);
    return std::make_unique<MemoryFloppyDevice>(disk);
  }
  std::string StubSourcePath() override { return stubSource; }
  long long Now() override { return clock ? clock() : 1000; }
  MsgAnswer Show(const Message& message) override {
    if (onShow) onShow(*this);
    return sink.Show(message);
  }

  int Count(int status) const {
    int n = 0;
    for (const auto& p : posted) n += p.second == status;
    return n;
  }
  int Last() const { return posted.empty() ? -1 : posted.back().second; }

  std::shared_ptr<MemoryDisk> disk;
  TransferState state;
  RecordingSink sink;
  std::vector<std::pair<JobKind, int>> posted;
  std::vector<std::string> drives;
  std::string stubSource;
  std::function<long long()> clock;
  std::function<void(TestJobOwner&, int)> onPost;
  std::function<void(TestJobOwner&)> onShow;  // as a message box opens
  JobOutcome outcome = JobOutcome::Failed;  // what the job returned, for the tests that run one
};

}  // namespace dw::test
