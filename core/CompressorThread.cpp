// SPDX-License-Identifier: MIT
#include "CompressorThread.h"

#include <cerrno>

#include "Containers.h"

namespace dw {

int CCompressorThread::Start(FILE* out) {
  Abandon();
  int error = BZ_OK;
  bz_ = OpenCompressedWriter(out, &error);
  if (error != BZ_OK) {
    bz_ = nullptr;
    return -1;
  }
  ending_ = abandoning_ = failed_ = diskFull_ = false;
  thread_ = std::thread([this] { Run(); });
  return 0;
}

int CCompressorThread::Write(const unsigned char* bytes, uint32_t count) {
  if (!bz_) return -1;
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return queued_ < kQueueLimit || failed_; });
  if (failed_) return -1;
  std::vector<unsigned char> piece;
  if (!spare_.empty()) {
    piece.swap(spare_.back());
    spare_.pop_back();
  }
  piece.assign(bytes, bytes + count);
  queue_.push_back(std::move(piece));
  queued_ += count;
  changed_.notify_all();
  return 0;
}

// The thread: each piece in turn into the stream, until the queue is empty
// and the end asked for, or the stream abandoned. A failed write stops the
// compression; what follows is dropped.
void CCompressorThread::Run() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return !queue_.empty() || ending_ || abandoning_; });
    if (abandoning_ || queue_.empty()) return;
    std::vector<unsigned char> piece = std::move(queue_.front());
    queue_.pop_front();
    const bool compress = !failed_;
    hold.unlock();
    int error = BZ_OK;
    errno = 0;
    if (compress) BZ2_bzWrite(&error, bz_, piece.data(), static_cast<int>(piece.size()));
    const bool full = errno == ENOSPC;
    hold.lock();
    if (error == BZ_IO_ERROR) {
      failed_ = true;
      diskFull_ = full;
    }
    queued_ -= piece.size();
    spare_.push_back(std::move(piece));
    changed_.notify_all();
  }
}

int CCompressorThread::Finish() { return Stop(false); }

void CCompressorThread::Abandon() { Stop(true); }

int CCompressorThread::Stop(bool abandon) {
  if (!bz_) return -1;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (abandon) abandoning_ = true;
    ending_ = true;
    changed_.notify_all();
  }
  thread_.join();
  int error = BZ_OK;
  errno = 0;
  BZ2_bzWriteClose(&error, bz_, abandon || failed_ ? 1 : 0, nullptr, nullptr);
  if (error == BZ_IO_ERROR && !failed_) diskFull_ = errno == ENOSPC;
  bz_ = nullptr;
  queue_.clear();
  spare_.clear();
  queued_ = 0;
  return failed_ || error == BZ_IO_ERROR ? -1 : 0;
}

}  // namespace dw
