// SPDX-License-Identifier: MIT
// An in-memory floppy for tests, with fault injection: unreadable sectors,
// write protection, a failing open or geometry query, a short medium, and a
// record of every request made.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "FloppyDevice.h"

namespace dw::test {

struct MemoryDisk {
  std::vector<unsigned char> bytes;   // the medium
  int sectorsPerTrack = 18;           // what the geometry query reports
  std::set<uint32_t> badSectors;      // reads touching these fail
  std::map<uint32_t, int> weakSectors;  // reads touching these fail as often as the count says, then succeed
  std::set<uint32_t> droppedWrites;  // writes of these sectors "succeed" and change nothing
  std::set<uint32_t> changedWrites;  // writes of these sectors "succeed" with their first byte changed
  std::set<uint64_t> failOnce;       // the first read of more than one sector at these offsets fails
  bool writeProtected = false;
  bool openFails = false;
  int failingOpen = 0;                // number (from 1) of the one open that fails; 0: none
  bool queryFails = false;
  uint32_t readErrorCode = 23;
  uint32_t writeErrorCode = 21;

  struct Request {
    bool write;
    uint64_t position;
    uint32_t bytes;
  };
  std::vector<Request> requests;  // reads and writes in order
  std::function<void(const Request&)> onRequest;  // called as each transfer starts
  int opens = 0, closes = 0, queries = 0;
  std::vector<DeviceAccess> accesses;  // of every open asked for, in order

  static std::shared_ptr<MemoryDisk> Formatted(int sectorsPerTrack) {
    auto disk = std::make_shared<MemoryDisk>();
    disk->sectorsPerTrack = sectorsPerTrack;
    disk->bytes.resize(static_cast<size_t>(sectorsPerTrack) * 80 * 2 * 512);
    for (size_t i = 0; i < disk->bytes.size(); ++i)
      disk->bytes[i] = static_cast<unsigned char>((i / 512 * 7 + i) & 0xFF);
    return disk;
  }
};

class MemoryFloppyDevice : public FloppyDevice {
 public:
  explicit MemoryFloppyDevice(std::shared_ptr<MemoryDisk> disk) : disk_(std::move(disk)) {}
  ~MemoryFloppyDevice() override { Close(); }

  int Open(DeviceAccess access, DeviceError* error) override {
    disk_->accesses.push_back(access);
    if (disk_->openFails || static_cast<int>(disk_->accesses.size()) == disk_->failingOpen) {
      error->code = 2;
      return -1;
    }
    open_ = true;
    access_ = access;
    ++disk_->opens;
    return 0;
  }

  int QuerySectorsPerTrack(int* sectorsPerTrack) override {
    ++disk_->queries;
    if (!open_ || disk_->queryFails) return -1;
    *sectorsPerTrack = disk_->sectorsPerTrack;
    return 0;
  }

  int ReadChunk(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) override {
    disk_->requests.push_back({false, position, bytes});
    if (disk_->onRequest) disk_->onRequest(disk_->requests.back());
    if (!open_ || position + bytes > disk_->bytes.size()) return Fail(error, disk_->readErrorCode);
    if (bytes > kSectorSize && disk_->failOnce.erase(position)) return Fail(error, disk_->readErrorCode);
    bool failed = false;
    for (uint64_t s = position / kSectorSize; s < (position + bytes) / kSectorSize; ++s) {
      failed = failed || disk_->badSectors.count(static_cast<uint32_t>(s)) != 0;
      auto weak = disk_->weakSectors.find(static_cast<uint32_t>(s));
      if (weak != disk_->weakSectors.end() && weak->second > 0) {
        --weak->second;
        failed = true;
      }
    }
    if (failed) return Fail(error, disk_->readErrorCode);
    std::memcpy(buffer, disk_->bytes.data() + position, bytes);
    return 0;
  }

  int WriteChunk(uint64_t position, const void* buffer, uint32_t bytes, DeviceError* error) override {
    disk_->requests.push_back({true, position, bytes});
    if (disk_->onRequest) disk_->onRequest(disk_->requests.back());
    if (!open_ || access_ != DeviceAccess::Write) return Fail(error, 5);
    if (disk_->writeProtected) {
      error->code = 19;
      error->writeProtected = true;
      return -1;
    }
    if (position + bytes > disk_->bytes.size()) return Fail(error, disk_->writeErrorCode);
    for (uint32_t offset = 0; offset < bytes; offset += kSectorSize) {
      if (disk_->droppedWrites.count(static_cast<uint32_t>((position + offset) / kSectorSize))) continue;
      std::memcpy(disk_->bytes.data() + position + offset, static_cast<const unsigned char*>(buffer) + offset,
                  kSectorSize);
      if (disk_->changedWrites.count(static_cast<uint32_t>((position + offset) / kSectorSize)))
        disk_->bytes[position + offset] ^= 0x40;
    }
    return 0;
  }

  void Close() override {
    if (!open_) return;
    open_ = false;
    ++disk_->closes;
  }

 private:
  int Fail(DeviceError* error, uint32_t code) {
    error->code = code;
    error->writeProtected = false;
    return -1;
  }

  std::shared_ptr<MemoryDisk> disk_;
  bool open_ = false;
  DeviceAccess access_ = DeviceAccess::Read;
};

}  // namespace dw::test
