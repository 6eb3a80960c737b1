// SPDX-License-Identifier: MIT
#include "RunJob.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "CancelSignals.h"
#include "DriveChoice.h"
#include "ExitStatus.h"
#include "Jobs.h"
#include "Messages.h"
#include "ProgressLine.h"
#include "Sha256.h"
#include "StartChecks.h"

namespace dw {

namespace {

// The job's world while it runs: the program's environment, with the image
// the command opened; its events queued for the waiting thread, its
// messages shown as lines, its sector area hashed.
class JobContext : public JobEnvironment, public JobEvents {
 public:
  JobContext(CommandContext& context, CMessageLines& messages, CImageInput* input)
      : environment_(context.environment), transfer_(context.transfer), messages_(messages), input_(input) {}

  // JobEnvironment
  std::unique_ptr<FloppyDevice> CreateDevice(const std::string& drive) override {
    return environment_.CreateDevice(drive);
  }
  FILE* OpenImageInput() override { return input_ ? input_->Take() : environment_.OpenImageInput(); }
  std::string StubSourcePath() override { return environment_.StubSourcePath(); }
  long long Now() override { return environment_.Now(); }

  // JobEvents
  // Called by the worker: the numbers are taken now, while they belong to
  // this status.
  void OnJobStatus(JobKind, JobStatus status) override {
    const TransferState::View shown = transfer_.Snapshot();
    {
      std::lock_guard<std::mutex> lock(queueMutex_);
      statuses_.push_back({status, shown});
    }
    queueSignal_.notify_one();
  }
  TransferState& Transfer() override { return transfer_; }
  MsgAnswer Show(const Message& message) override { return messages_.Show(message); }
  std::string DriveDisplayName(const std::string& drive) override { return messages_.DriveDisplayName(drive); }
  std::string DeviceErrorReason(uint32_t code) override { return messages_.DeviceErrorReason(code); }
  std::string DeviceAccessHint(const std::string& drive, uint32_t code) override {
    return messages_.DeviceAccessHint(drive, code);
  }
  void OnSectorData(const unsigned char* bytes, size_t count) override { sha_.Update(bytes, count); }

  enum Wait { WAIT_DONE, WAIT_FAILED, WAIT_CANCEL_SIGNAL };
  // Shows the statuses as they come, until the job's last one, or until a
  // cancel signal arrives.
  Wait ShowProgress(CProgressLine& progress);
  std::string Digest() { return sha_.HexDigest(); }

 private:
  JobEnvironment& environment_;
  TransferState& transfer_;
  CMessageLines& messages_;
  CImageInput* input_;
  CSha256 sha_;
  std::mutex queueMutex_;
  std::condition_variable queueSignal_;
  std::deque<std::pair<int, TransferState::View>> statuses_;
};

JobContext::Wait JobContext::ShowProgress(CProgressLine& progress) {
  std::unique_lock<std::mutex> lock(queueMutex_);
  for (;;) {
    queueSignal_.wait_for(lock, std::chrono::milliseconds(100), [this] { return !statuses_.empty(); });
    while (!statuses_.empty()) {
      const int status = statuses_.front().first;
      const TransferState::View shown = statuses_.front().second;
      statuses_.pop_front();
      lock.unlock();
      if (status == JOB_PROGRESS) progress.Show(shown, false);
      if (status == JOB_DONE) progress.Show(shown, true);
      lock.lock();
      if (status == JOB_DONE) return WAIT_DONE;
      if (status == JOB_FAILED) return WAIT_FAILED;
    }
    if (CancelSignal()) return WAIT_CANCEL_SIGNAL;
  }
}

}  // namespace

JobDescription JobDescriptionFor(const LinuxCommandLine& line) {
  JobDescription job;
  job.drive = line.driveB ? "B:" : "A:";
  job.imagePath = line.imagePath;
  job.description = line.description;
  job.emergency = line.emergency;
  job.compatible = line.compatible;
  job.verify = line.verify;
  job.retries = line.retries;
  job.commandLineMode = true;
  job.cancelWaitsForOutcome = true;
  return job;
}

int RefusedOrCancelled(CMessageLines& messages) {
  if (!CancelSignal()) return EXIT_REFUSED;
  ShowCancelled(messages);
  return EXIT_SIGNALLED + CancelSignal();
}

JobResult RunJob(const JobRequest& request, const LinuxCommandLine& line, CommandContext& context,
                 CMessageLines& messages, CImageInput* input) {
  JobResult result;
  if (CancelSignal()) {  // cancelled before the job began: nothing touched
    result.status = RefusedOrCancelled(messages);
    return result;
  }
  const bool writing = request.kind == JobKind::Write;
  const int imageSectorsPerTrack = writing ? ImageSectorsPerTrack(request.job.imagePath, request.job.imageSectorsPerTrack) : 0;
  if (CheckDriveLimits(request.job.drive, writing, imageSectorsPerTrack, messages) != 0) {
    result.status = EXIT_REFUSED;  // before a sector moved
    return result;
  }
  context.transfer.ResetProgress();
  context.transfer.SetKindText("");
  JobContext job(context, messages, input);
  CProgressLine progress(context.errors, context.transfer, request.statusTextId, line.quiet);
  std::thread worker;
  {
    CancelSignalsBlocked blocked;
    worker = std::thread([&job, &request, &result] {
      result.outcome = RunFloppyJob(request.kind, job, job, request.job);
    });
  }
  const JobContext::Wait waited = job.ShowProgress(progress);
  // After a cancel the worker stops after its current chunk, or finishes
  // when the cancel came too late for it; waiting for it lets a cancelled
  // read delete its partial file before the process ends.
  if (waited == JobContext::WAIT_CANCEL_SIGNAL) context.transfer.cancel = 1;
  worker.join();
  const bool done = result.outcome == JobOutcome::Done || result.outcome == JobOutcome::DoneWithLosses;
  if (done) result.digest = job.Digest();
  if (waited == JobContext::WAIT_CANCEL_SIGNAL && done) progress.Show(context.transfer.Snapshot(), true);
  // Only a signal cancels on Linux.
  result.status = ExitStatusFor(result.outcome, CancelSignal() ? CancelSignal() : SIGINT);
  if (result.outcome == JobOutcome::Cancelled) ShowCancelled(messages, context.transfer);
  // The Windows programs end this failure silently; here it is named.
  if (result.outcome == JobOutcome::Failed && context.transfer.trailerNotWritten)
    messages.ShowError(IDS_TRAILER_NOT_WRITTEN, FormatMessageId(IDS_TRAILER_NOT_WRITTEN, {request.job.imagePath}));
  return result;
}

}  // namespace dw
