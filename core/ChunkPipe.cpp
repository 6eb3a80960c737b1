/*
 * Passes chunks between two threads through two buffers used in turn. Produce fills slots 0, 1, 0
 * and so on, and Next waits on the same sequence, so order holds without a queue. A slot's full_
 * flag says whose it is: Produce's while false, the consumer's from then until Release.
 */
#include "ChunkPipe.h"

#include <utility>

namespace dw {

CChunkPipe::CChunkPipe(Reader read, uint64_t total, uint32_t chunkSize)
    : read_(std::move(read)), total_(total), chunkSize_(chunkSize) {
  buffers_[0].resize(chunkSize);
  buffers_[1].resize(chunkSize);
  thread_ = std::thread(&CChunkPipe::Produce, this);
}

CChunkPipe::~CChunkPipe() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  // stop_ is looked at only between chunks, so a read under way finishes first.
  thread_.join();
}

void CChunkPipe::Produce() {
  uint64_t index = 0;
  for (uint64_t position = 0; position < total_; ++index) {
    // With 25000 bytes in chunks of 10240: 10240, 10240, then 4520.
    const uint32_t bytes = total_ - position < chunkSize_ ? static_cast<uint32_t>(total_ - position) : chunkSize_;
    const int slot = static_cast<int>(index % 2);
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this, slot] { return stop_ || !full_[slot]; });
      if (stop_) return;
    }
    // The slot is free, and the consumer does not touch it until it is full.
    const int result = read_(buffers_[slot].data(), bytes);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (result != 0) failed_ = true;
      else full_[slot] = true;
    }
    changed_.notify_all();
    if (result != 0) return;
    position += bytes;
  }
}

const unsigned char* CChunkPipe::Next() {
  const int slot = static_cast<int>(taken_ % 2);
  std::unique_lock<std::mutex> lock(mutex_);
  // A chunk read before a failure is still handed out; nullptr comes after it.
  changed_.wait(lock, [this, slot] { return full_[slot] || failed_; });
  return full_[slot] ? buffers_[slot].data() : nullptr;
}

void CChunkPipe::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    full_[taken_ % 2] = false;
    ++taken_;
  }
  changed_.notify_all();
}

}  // namespace dw
