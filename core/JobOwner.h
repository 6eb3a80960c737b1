// SPDX-License-Identifier: MIT
// What a transfer job needs of the window that started it: a place to post
// its status, a way to show messages (from the worker thread), and the
// shared transfer state (progress and cancel; what the job is to do comes
// in its JobDescription). The Windows main window, the stub's window and the
// Linux front end are owners; tests provide their own.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "FloppyDevice.h"
#include "JobOutcome.h"
#include "MessageSink.h"
#include "Platform.h"
#include "TransferState.h"

namespace dw {

// Status messages posted to the owner (WM_APP + 1 and WM_APP + 2).
constexpr unsigned WM_READ_JOB_STATUS = 0x8001;
constexpr unsigned WM_WRITE_JOB_STATUS = 0x8002;

// wParam of a status message.
enum JobStatus { JOB_PROGRESS = 0, JOB_DONE = 1, JOB_FAILED = 2 };

class JobOwner : public MessageSink {
 public:
  // Posts (never sends) a status message; called from the worker thread.
  virtual void PostJobStatus(unsigned message, int status) = 0;
  virtual TransferState& Transfer() = 0;

  // The device for a drive text; the platform's own unless a test says otherwise.
  virtual std::unique_ptr<FloppyDevice> CreateDevice(const std::string& drive) { return CreateFloppyDevice(drive); }
  // The image a write job reads, when the owner opens it itself (for reading,
  // without text translation): the stub opens its own file by its Unicode
  // name. nullptr: the job opens the image path it was given.
  virtual FILE* OpenImageInput() { return nullptr; }
  // The executable the self-extracting stub is copied from.
  virtual std::string StubSourcePath() { return OwnProgramPath(); }
  // Wall-clock seconds, for the rate text.
  virtual long long Now() { return WallClockSeconds(); }
  // The job's sector area, in order, a piece at a time, on the worker
  // thread: what a read puts into its image (zeros for unreadable sectors),
  // what a write or a compare has checked of its image. For a checksum.
  virtual void OnSectorData(const unsigned char* bytes, size_t count) {
    (void)bytes;
    (void)count;
  }
};

// Posts the last status of a job that ended with `outcome`: JOB_DONE for
// both kinds of done, JOB_FAILED for a difference, a refusal or a failure,
// nothing after a cancel. Returns the outcome.
inline JobOutcome PostJobOutcome(JobOwner& owner, unsigned message, JobOutcome outcome) {
  if (outcome == JobOutcome::Done || outcome == JobOutcome::DoneWithLosses) owner.PostJobStatus(message, JOB_DONE);
  if (outcome == JobOutcome::Differs || outcome == JobOutcome::Refused || outcome == JobOutcome::Failed)
    owner.PostJobStatus(message, JOB_FAILED);
  return outcome;
}

}  // namespace dw
