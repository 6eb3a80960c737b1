// SPDX-License-Identifier: MIT
// --log FILE: one JSON line appended for each read, write or compare: time
// in UTC, version, command line, drive and device (a USB drive's model and
// serial), kind, image, description, SHA-256, unreadable sectors, the
// verify's or the compare's result, exit status and seconds. Its file is
// opened before the job, so that a job whose record could not be kept is
// refused before anything is touched; the line is one write to a file
// opened for appending, so records of jobs run at once never mix.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "JobEvents.h"
#include "RunJob.h"
#include "LinuxOptions.h"
#include "MessageLines.h"
#include "TransferState.h"

namespace dw {

// What a command did, for its record.
struct RecordedJob {
  JobKind kind = JobKind::Read;  // Read, Resume (a read of the sectors its map names), Write or Compare
  std::string imageDescription;  // the trailer's text of the image a write or a compare read
  JobResult result;              // the job's, when it ran
};

class CJobRecord {
 public:
  CJobRecord(const LinuxCommandLine& line, const std::vector<std::string>& args) : line_(line), args_(args) {}
  ~CJobRecord();
  CJobRecord(const CJobRecord&) = delete;
  CJobRecord& operator=(const CJobRecord&) = delete;

  // Opens the record's file, when the command line names one. 0, or -1
  // after the message.
  int Open(CMessageLines& messages);

  // Appends the record of `job` that ended with `status`; the status, or 1
  // for a job that was done but whose record could not be kept (after the
  // message). Without a file, `status`.
  int Finish(const RecordedJob& job, const TransferState& state, int status, CMessageLines& messages);

 private:
  std::string VerifyResult(const RecordedJob& job, const TransferState& state) const;
  void TakeBackPart(ssize_t written);

  const LinuxCommandLine& line_;
  const std::vector<std::string>& args_;
  int fd_ = -1;
  long long start_ = 0;  // wall clock, seconds since the epoch
  std::chrono::steady_clock::time_point timer_;
};

}  // namespace dw
