// SPDX-License-Identifier: MIT
// The bzip2 stream of a new image, compressed on a thread of its own: the
// read job hands over each chunk as the drive gives it and reads on at once,
// so the drive never waits while a 900 kB block is sorted. The bytes are
// compressed in the order given, in the pieces given, so the stream is the
// one a compressor fed directly makes.
#pragma once

#include <bzlib.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace dw {

class CCompressorThread {
 public:
  CCompressorThread() = default;
  ~CCompressorThread() { Abandon(); }
  CCompressorThread(const CCompressorThread&) = delete;
  CCompressorThread& operator=(const CCompressorThread&) = delete;

  // Opens the stream on `out` and starts the thread, which then has `out`
  // to itself until Finish or Abandon. 0, or -1.
  int Start(FILE* out);
  bool Running() const { return bz_ != nullptr; }
  // Queues a copy of `bytes`; waits only while kQueueLimit bytes are queued
  // already (a source faster than the compressor). 0, or -1 once writing
  // the stream has failed.
  int Write(const unsigned char* bytes, uint32_t count);
  // Compresses everything queued, ends the stream and stops the thread. 0,
  // or -1 when any write of the stream failed.
  int Finish();
  // Stops the thread, drops what is queued and closes the stream unfinished.
  void Abandon();
  // After a Write or Finish that failed: whether the system said the disk was full.
  bool DiskFull() const { return diskFull_; }

 private:
  // Bytes queued at most: far more than a drive gives while a block is sorted.
  static constexpr size_t kQueueLimit = 262144;

  void Run();
  int Stop(bool abandon);

  BZFILE* bz_ = nullptr;
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::vector<unsigned char>> queue_;  // guarded by lock_, as are the four below
  std::vector<std::vector<unsigned char>> spare_;  // buffers compressed, for reuse
  size_t queued_ = 0;
  bool ending_ = false;
  bool abandoning_ = false;
  bool failed_ = false;
  bool diskFull_ = false;  // the failed write's error was ENOSPC
};

}  // namespace dw
