// Reads a stream of chunks on a thread of its own, one chunk ahead of its
// consumer: the write job decodes the next chunk of an image while the drive
// writes the current one. Two chunk buffers; the consumer takes each chunk
// with Next and gives it back with Release.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dw {

class CChunkPipe {
 public:
  // Fills `buffer` with the next `bytes` bytes of the stream; 0, or -1 on failure.
  using Reader = std::function<int(unsigned char* buffer, uint32_t bytes)>;

  // Starts reading `total` bytes in chunks of `chunkSize` (the last one shorter).
  CChunkPipe(Reader read, uint64_t total, uint32_t chunkSize);
  // Stops the reading thread and waits for it.
  ~CChunkPipe();
  CChunkPipe(const CChunkPipe&) = delete;
  CChunkPipe& operator=(const CChunkPipe&) = delete;

  // The next chunk, once it has been read; nullptr when it could not be.
  const unsigned char* Next();
  // The chunk Next returned is no longer needed.
  void Release();

 private:
  void Produce();

  Reader read_;
  const uint64_t total_;
  const uint32_t chunkSize_;
  std::vector<unsigned char> buffers_[2];
  bool full_[2] = {false, false};
  bool failed_ = false;
  bool stop_ = false;
  uint64_t taken_ = 0;  // chunks handed to the consumer
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
};

}  // namespace dw
