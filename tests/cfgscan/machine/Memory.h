// SPDX-License-Identifier: MIT
// The address space of the simulated machine, and regions of it that can
// show other memory (ROM banks, expanded memory pages).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cfgsim {

// 1 MB, and the 64 KB that FFFFh:xxxx reaches above it.
constexpr uint32_t kAddressSpace = 0x110000;

constexpr uint32_t linear(uint16_t segment, uint16_t offset) {
  return (uint32_t(segment) << 4) + offset;
}

class Memory {
 public:
  Memory() : bytes_(kAddressSpace, 0) {}
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }

  uint8_t byte(uint32_t a) const { return bytes_.at(a); }
  uint16_t word(uint32_t a) const { return uint16_t(byte(a) | byte(a + 1) << 8); }
  void set_byte(uint32_t a, uint8_t v) { bytes_.at(a) = v; }
  void set_word(uint32_t a, uint16_t v) { set_byte(a, uint8_t(v)); set_byte(a + 1, uint8_t(v >> 8)); }
  void write(uint32_t a, const void* p, size_t n);
  void fill(uint32_t a, uint8_t v, size_t n);
  std::string text(uint32_t a, size_t n) const;

 private:
  std::vector<uint8_t> bytes_;
};

// A region split into frames, each of which shows either the RAM behind it
// or another source. What a frame shows is copied into the address space,
// so the emulated CPU reads and writes it directly; when a frame switches
// away from a writable source, the frame's contents go back to that source.
class BankedRegion {
 public:
  struct Source {
    uint8_t* data = nullptr;   // frame_size bytes
    bool writable = false;
    bool loses_writes = false; // an open bus: writes land, and are gone at the next show
    bool operator==(const Source& o) const { return data == o.data; }
  };

  // `code_changed(begin, end)` is told about every switch, so translated
  // code of the old contents can be dropped.
  BankedRegion(Memory& memory, uint32_t base, uint32_t frame_size, int frames,
               std::function<void(uint32_t, uint32_t)> code_changed);

  uint32_t base() const { return base_; }
  uint32_t end() const { return base_ + frame_size_ * uint32_t(shown_.size()); }
  uint32_t frame_size() const { return frame_size_; }
  int frames() const { return int(shown_.size()); }
  bool contains(uint32_t a) const { return a >= base_ && a < end(); }

  Source ram(int frame);
  void show(int frame, Source source);
  bool shows_ram(int frame) const;
  // May the program write at this address?
  bool writable(uint32_t address) const;

 private:
  Memory& memory_;
  uint32_t base_, frame_size_;
  std::vector<uint8_t> ram_;
  std::vector<Source> shown_;
  std::function<void(uint32_t, uint32_t)> code_changed_;
};

}  // namespace cfgsim
