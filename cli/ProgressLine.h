// SPDX-License-Identifier: MIT
// The progress of a job on standard error, in place of the progress
// window: one line rewritten on a terminal (fitted to its width, with the
// time left), a line per tenth of the disk or of a retry pass in a pipe or
// a file. One for each job.
#pragma once

#include <chrono>
#include <string>

#include "ErrorStream.h"
#include "TransferState.h"

namespace dw {

class CProgressLine {
 public:
  // `statusTextId`: what the job does ("Reading floppy (%s)"); `quiet`:
  // nothing is shown.
  CProgressLine(CErrorStream& errors, const TransferState& state, int statusTextId, bool quiet);

  // Shows the numbers `shown` (the state's as they were when the job posted
  // its status, not those the worker has moved on to since) with the state's
  // texts; `final` once the job is done.
  void Show(const TransferState::View& shown, bool final);

 private:
  std::string TimeLeftText(int percent, bool verifying);

  CErrorStream& errors_;
  const TransferState& state_;
  const int statusTextId_;
  const bool quiet_;
  int lastReportedDecile_ = -1;
  std::string lastReportedStatus_;
  std::string lastReportedLine_;
  std::chrono::steady_clock::time_point timingStart_;  // of the transfer the progress counts
  bool timingVerify_ = false;
};

}  // namespace dw
