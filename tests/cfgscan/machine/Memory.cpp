// SPDX-License-Identifier: MIT
#include "Memory.h"

#include <cstring>
#include <stdexcept>

namespace cfgsim {

// Gives bounds-checked bulk access to the simulated address space and switches banks by copying
// bytes in and out of it. show saves an outgoing writable frame to its source, copies the new one
// in and reports the changed range, so cached code can be dropped.
void Memory::write(uint32_t a, const void* p, size_t n) {
  if (a + n > bytes_.size()) throw std::out_of_range("write beyond the address space");
  std::memcpy(&bytes_[a], p, n);
}

void Memory::fill(uint32_t a, uint8_t v, size_t n) {
  if (a + n > bytes_.size()) throw std::out_of_range("fill beyond the address space");
  std::memset(&bytes_[a], v, n);
}

std::string Memory::text(uint32_t a, size_t n) const {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += char(byte(uint32_t(a + i)));
  return s;
}

BankedRegion::BankedRegion(Memory& memory, uint32_t base, uint32_t frame_size, int frames,
                           std::function<void(uint32_t, uint32_t)> code_changed)
    : memory_(memory), base_(base), frame_size_(frame_size),
      ram_(size_t(frame_size) * size_t(frames)), shown_(size_t(frames)),
      code_changed_(std::move(code_changed)) {
  for (int f = 0; f < frames; ++f) shown_[size_t(f)] = ram(f);
}

BankedRegion::Source BankedRegion::ram(int frame) {
  return {&ram_.at(size_t(frame) * frame_size_), true};
}

void BankedRegion::show(int frame, Source source) {
  Source& now = shown_.at(size_t(frame));
  // A source that loses writes is copied again even if already shown, which discards what was
  // written over it.
  if (now == source && !source.loses_writes) return;
  uint32_t at = base_ + uint32_t(frame) * frame_size_;
  // Must come before the next copy, which overwrites the frame's sole up-to-date contents.
  if (now.writable) std::memcpy(now.data, memory_.data() + at, frame_size_);
  std::memcpy(memory_.data() + at, source.data, frame_size_);
  now = source;
  if (code_changed_) code_changed_(at, at + frame_size_);
}

bool BankedRegion::shows_ram(int frame) const {
  return shown_.at(size_t(frame)).data == ram_.data() + size_t(frame) * frame_size_;
}

bool BankedRegion::writable(uint32_t address) const {
  if (!contains(address)) return true;
  const Source& shown = shown_[(address - base_) / frame_size_];
  // Writes to a source that loses them are allowed, but show does not save them.
  return shown.writable || shown.loses_writes;
}

}  // namespace cfgsim
