// SPDX-License-Identifier: MIT
// The bzip2 stream of a new image, compressed on a thread of its own: the
// read job hands over each chunk as the drive gives it and reads on at once,
// so the drive never waits while a 900 kB block is sorted (the thread runs
// below the job's priority: the reading threads always get the processor).
// The bytes are compressed in the order given into one stream of block size
// 9. When the stream's length is known, its last blocks are ended early
// (BZ_FLUSH), so that what is still to be sorted after the last chunk is
// small: the block before them is sorted while the drive reads them.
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
  // to itself until Finish or Abandon. `expectedBytes`, when not 0, is how
  // many bytes the stream will take. 0, or -1.
  int Start(FILE* out, uint64_t expectedBytes = 0);
  bool Running() const { return running_; }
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

  // Bytes before the end of a stream of known length at which a block is
  // ended: five chunks before it, so that the block before is sorted while
  // the drive reads them, and one chunk before it, so that what is left to
  // sort after the last chunk is that chunk.
  static constexpr uint64_t kBlockEndsBeforeEnd[] = {51200, 10240};

 private:
  // Bytes queued at most: far more than a drive gives while a block is sorted.
  static constexpr size_t kQueueLimit = 262144;

  void Run();
  void Compress(const std::vector<unsigned char>& piece);
  bool Drive(int action);
  bool EndsBlockAt(uint64_t position) const;
  int Stop(bool abandon);

  bz_stream stream_{};
  FILE* out_ = nullptr;
  bool running_ = false;
  uint64_t expected_ = 0;
  uint64_t fed_ = 0;  // bytes given to the compressor, on the thread only
  std::vector<char> output_;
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
