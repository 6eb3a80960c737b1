// SPDX-License-Identifier: MIT
// What a running job tells its starter, from the worker thread: its status
// after each chunk and once at its end, each with the kind of work it
// counts; its messages and questions (MessageSink); the transfer state it
// shares with the starter (progress and cancel); and its sector area, for a
// checksum. The Windows windows, diskhatch, the Linux front end and the tests
// receive them; none of this knows how a front end carries them.
#pragma once

#include <cstddef>

#include "JobOutcome.h"
#include "MessageSink.h"
#include "TransferState.h"

namespace dw {

// The work a status counts: a read (or the resume of an emergency read),
// a write, the verify that follows it, a compare.
enum class JobKind { Read, Write, Verify, Compare, Resume };

// A job's status.
enum JobStatus { JOB_PROGRESS = 0, JOB_DONE = 1, JOB_FAILED = 2 };

class JobEvents : public MessageSink {
 public:
  // Called from the worker thread; never waits for the starter.
  virtual void OnJobStatus(JobKind kind, JobStatus status) = 0;
  virtual TransferState& Transfer() = 0;
  // The job's sector area, in order, a piece at a time, on the worker
  // thread: what a read puts into its image (zeros for unreadable sectors),
  // what a write or a compare has checked of its image.
  virtual void OnSectorData(const unsigned char* bytes, size_t count) {
    (void)bytes;
    (void)count;
  }
};

// Tells the last status of a job that ended with `outcome`: JOB_DONE for
// both kinds of done, JOB_FAILED for a difference, a refusal or a failure,
// nothing after a cancel. Returns the outcome.
inline JobOutcome PostJobOutcome(JobEvents& events, JobKind kind, JobOutcome outcome) {
  if (outcome == JobOutcome::Done || outcome == JobOutcome::DoneWithLosses) events.OnJobStatus(kind, JOB_DONE);
  if (outcome == JobOutcome::Differs || outcome == JobOutcome::Refused || outcome == JobOutcome::Failed)
    events.OnJobStatus(kind, JOB_FAILED);
  return outcome;
}

}  // namespace dw
