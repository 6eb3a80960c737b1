// SPDX-License-Identifier: MIT
#include "CompressorThread.h"

#include <algorithm>
#include <cerrno>

#include "Containers.h"
#include "Platform.h"

namespace dw {

int CCompressorThread::Start(FILE* out, uint64_t expectedBytes) {
  Abandon();
  stream_ = bz_stream{};
  if (!out || BZ2_bzCompressInit(&stream_, kBzBlockSize, 0, kBzWorkFactor) != BZ_OK) return -1;
  out_ = out;
  expected_ = expectedBytes;
  fed_ = 0;
  // Compressed output is handed to the file in pieces of the size libbzip2's
  // stdio interface uses.
  output_.resize(BZ_MAX_UNUSED);
  ending_ = abandoning_ = failed_ = diskFull_ = false;
  running_ = true;
  thread_ = std::thread([this] { Run(); });
  return 0;
}

int CCompressorThread::Write(const unsigned char* bytes, uint32_t count) {
  if (!running_) return -1;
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

// The thread, below the job's priority: each piece in turn into the stream,
// until the queue is empty and the end asked for, or the stream abandoned.
// A failed write stops the compression; what follows is dropped.
void CCompressorThread::Run() {
  LowerThreadPriority();
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return !queue_.empty() || ending_ || abandoning_; });
    if (abandoning_ || queue_.empty()) return;
    std::vector<unsigned char> piece = std::move(queue_.front());
    queue_.pop_front();
    const bool compress = !failed_;
    hold.unlock();
    if (compress) Compress(piece);
    hold.lock();
    queued_ -= piece.size();
    spare_.push_back(std::move(piece));
    changed_.notify_all();
  }
}

bool CCompressorThread::EndsBlockAt(uint64_t position) const {
  for (uint64_t before : kBlockEndsBeforeEnd)
    if (expected_ > before && position == expected_ - before) return true;
  return false;
}

// One piece into the stream, split where a block is to end. Marks the
// stream failed when a write of its output fails (noting a full disk).
void CCompressorThread::Compress(const std::vector<unsigned char>& piece) {
  size_t done = 0;
  while (done < piece.size()) {
    size_t part = piece.size() - done;
    for (uint64_t before : kBlockEndsBeforeEnd) {
      if (expected_ <= before || fed_ >= expected_ - before) continue;
      part = std::min<size_t>(part, static_cast<size_t>(expected_ - before - fed_));
    }
    stream_.next_in = const_cast<char*>(reinterpret_cast<const char*>(piece.data() + done));
    stream_.avail_in = static_cast<unsigned int>(part);
    errno = 0;
    bool written = Drive(BZ_RUN);
    done += part;
    fed_ += part;
    if (written && EndsBlockAt(fed_)) written = Drive(BZ_FLUSH);
    if (written) continue;
    const bool full = errno == ENOSPC;
    std::lock_guard<std::mutex> hold(lock_);
    failed_ = true;
    diskFull_ = full;
    return;
  }
}

// Calls the compressor with `action` (BZ_RUN, BZ_FLUSH or BZ_FINISH) until
// it is done: all its input taken, the block ended, the stream ended. Its
// output goes to the file as it comes (a running compressor may keep some
// back until its next call). False when the compressor or a write failed.
bool CCompressorThread::Drive(int action) {
  for (;;) {
    stream_.next_out = output_.data();
    stream_.avail_out = static_cast<unsigned int>(output_.size());
    const int result = BZ2_bzCompress(&stream_, action);
    if (result < 0) return false;
    const size_t produced = output_.size() - stream_.avail_out;
    if (produced > 0 && std::fwrite(output_.data(), 1, produced, out_) != produced) return false;
    if (action == BZ_RUN && stream_.avail_in == 0) return true;
    if (action == BZ_FLUSH && result == BZ_RUN_OK) return true;
    if (action == BZ_FINISH && result == BZ_STREAM_END) return true;
  }
}

int CCompressorThread::Finish() { return Stop(false); }

void CCompressorThread::Abandon() { Stop(true); }

int CCompressorThread::Stop(bool abandon) {
  if (!running_) return -1;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (abandon) abandoning_ = true;
    ending_ = true;
    changed_.notify_all();
  }
  thread_.join();
  errno = 0;
  if (!abandon && !failed_ && !Drive(BZ_FINISH)) {
    failed_ = true;
    diskFull_ = errno == ENOSPC;
  }
  BZ2_bzCompressEnd(&stream_);
  running_ = false;
  out_ = nullptr;
  queue_.clear();
  spare_.clear();
  queued_ = 0;
  return failed_ ? -1 : 0;
}

}  // namespace dw
