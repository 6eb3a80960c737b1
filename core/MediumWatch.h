// SPDX-License-Identifier: MIT
// Whether the disk is still in the drive during a read, from how the reads
// fail: one that fails with the drive not ready (no disk in it) may be a
// glitch, but a run of them means the disk was taken out, and reading on
// would only try every remaining sector in vain, pass after pass. And the
// message of a read that failed so.
#pragma once

#include <string>

#include "FloppyDevice.h"
#include "MediaDetection.h"
#include "MessageSink.h"

namespace dw {

class CMediumWatch {
 public:
  // Reads in a row failing with the drive not ready that mean the disk is gone.
  static constexpr int kGoneAfter = 4;

  // After each read that reached the drive: its result and error; `sector`
  // is the first sector it read.
  void Note(int result, const DeviceError& error, uint32_t sector);
  bool Gone() const { return run_ >= kGoneAfter; }
  // The first sector of the run that ended the read, once Gone.
  uint32_t StoppedAt() const { return runStart_; }
  // The drive's error code of the run, once Gone.
  uint32_t ErrorCode() const { return code_; }

 private:
  int run_ = 0;
  uint32_t runStart_ = 0;
  uint32_t code_ = 0;
};

// The message of a read of `drive` that failed with `error`: the drive not
// ready by its own text (57741), any other error as SectorFailure gives it.
MessageToShow ReadSectorFailure(const DeviceError& error, const std::string& drive, MessageSink& sink);

}  // namespace dw
