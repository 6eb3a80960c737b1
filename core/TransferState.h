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

class TransferState {
 public:
  // Written by the worker, read by the window thread.
  std::atomic<int32_t> percent{0};
  std::atomic<uint32_t> kBCopied{0};
  // Written by the window thread (Cancel), polled by the worker after each chunk.
  std::atomic<int32_t> cancel{0};
  // Set by the worker while it reads a written disk back to verify it; the
  // numbers above then count the verify.
  std::atomic<int32_t> verifying{0};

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
    SetRateText("0");
  }

 private:
  mutable std::mutex mutex_;
  std::string rateText_ = "0";
  std::string kindText_;
};

}  // namespace dw
