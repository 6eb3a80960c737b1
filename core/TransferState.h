// SPDX-License-Identifier: MIT
// The live state one transfer job shares with its owner window: reset by the
// window thread before the job starts, updated by the worker after every
// chunk and read by the window thread when it handles a status message; the
// cancel flag goes the other way. The numbers are atomic words, the strings
// are guarded by one lock. What the job is to do is its JobDescription.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace dw {

// Outcomes of a comparison of the disk with the image.
enum Comparison {
  COMPARISON_NONE = 0,          // not compared (yet)
  COMPARISON_EQUAL = 1,         // every sector equal
  COMPARISON_DIFFERS = 2,       // a sector differs
  COMPARISON_SIZE_DIFFERS = 3,  // the image is not of the disk's size
  COMPARISON_UNREADABLE = 4,    // a sector of the disk cannot be read
};

class TransferState {
 public:
  // Written by the worker, read by the window thread.
  std::atomic<int32_t> percent{0};
  std::atomic<uint32_t> kBCopied{0};
  // Written by the window thread (Cancel), polled by the worker after each chunk.
  std::atomic<int32_t> cancel{0};
  // Set by the worker while it reads a written disk back to verify it; the
  // numbers above then count the verify (BeginVerify).
  std::atomic<int32_t> verifying{0};
  // Set by a write job once the medium holds the whole image, before its
  // verify: a cancel from then on leaves the disk written, not verified.
  std::atomic<int32_t> written{0};
  // How the last comparison of the disk with the image came out (a verify,
  // a compare), and the sector it names: the first that differs or could
  // not be read (from 0; -1 for none).
  std::atomic<int32_t> comparison{COMPARISON_NONE};
  std::atomic<int64_t> comparedSector{-1};
  // Sectors an emergency read saved as zeros.
  std::atomic<uint32_t> unreadableSectors{0};
  // Set when an emergency read's image took its place but its map could not.
  std::atomic<int32_t> mapNotWritten{0};
  // Set when a read failed because the description trailer could not be
  // appended (no message is shown: the Windows programs keep silent).
  std::atomic<int32_t> trailerNotWritten{0};
  // A resume: the sectors it read again to know the disk, and the sectors
  // the earlier read had left that it read (and tried) now.
  std::atomic<uint32_t> identitySectors{0};
  std::atomic<uint32_t> resumedSectors{0};
  // Set by the worker while an emergency read retries its unreadable
  // sectors: their number at the start of the pass, the pass from 1 and the
  // number of passes; 0 outside the retries.
  std::atomic<int32_t> retrySectors{0};
  std::atomic<int32_t> retryPass{0};
  std::atomic<int32_t> retryPasses{0};

  // A later phase of the job begins (the verify, a retry pass): its numbers
  // count from 0. Under the lock that View takes, so a window never shows
  // the new phase's name with the last phase's numbers or the other way round.
  void BeginVerify() {
    std::lock_guard<std::mutex> lock(mutex_);
    percent = 0;
    kBCopied = 0;
    rateText_ = "0";
    verifying = 1;
  }
  void BeginRetryPass(int32_t sectors, int32_t pass, int32_t passes) {
    std::lock_guard<std::mutex> lock(mutex_);
    percent = 0;
    retrySectors = sectors;
    retryPasses = passes;
    retryPass = pass;
  }

  // The numbers a progress display shows, read at one moment.
  struct View {
    int32_t percent;
    uint32_t kBCopied;
    int32_t verifying;
    int32_t retrySectors, retryPass, retryPasses;
  };
  View Snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {percent, kBCopied, verifying, retrySectors, retryPass, retryPasses};
  }

  void SetRateText(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    rateText_ = text;
  }
  std::string RateText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rateText_;
  }
  void SetKindText(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    kindText_ = text;
  }
  std::string KindText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return kindText_;
  }

  // What the Start handlers reset before a job starts.
  void ResetProgress() {
    percent = 0;
    kBCopied = 0;
    cancel = 0;
    verifying = 0;
    written = 0;
    comparison = COMPARISON_NONE;
    comparedSector = -1;
    unreadableSectors = 0;
    mapNotWritten = 0;
    trailerNotWritten = 0;
    identitySectors = 0;
    resumedSectors = 0;
    retrySectors = 0;
    retryPass = 0;
    retryPasses = 0;
    SetRateText("0");
  }

 private:
  mutable std::mutex mutex_;
  std::string rateText_ = "0";
  std::string kindText_;
};

}  // namespace dw
