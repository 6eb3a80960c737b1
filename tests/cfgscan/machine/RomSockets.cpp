// SPDX-License-Identifier: MIT
#include "RomSockets.h"

#include <map>
#include <string>

namespace cfgsim {

// Prebuilds a 32 KB image of every inserted chip for each window quarter and swaps the images in
// and out of the window's frames. Port writes and direct calls meet in set_window and show, which
// record the new state and then let refresh choose between RAM, an image and the shared FFh
// buffer. insert refreshes too, so a chip put in while the window is on appears at once.
// insert_rom_chips feeds insert: it generates the contents of all chips, then writes the headers,
// which hold sums over those contents, and moves the chips into their sockets last.
RomSockets::RomSockets(BankedRegion& window)
    : window_(window), empty_(kQuarterSize, 0xFF) {
  if (window.base() != kWindowBase || window.frame_size() != kQuarterSize || window.frames() != kQuarters)
    throw MachineFault("the ROM window must be 80000h to 9FFFFh in four frames");
}

std::vector<uint16_t> RomSockets::ports() const {
  return {kSetFlagPort, kWindowPort, kQuarterPort, kQuarterPort + 1, kQuarterPort + 2, kQuarterPort + 3};
}

uint8_t RomSockets::in(uint16_t port) {
  throw MachineFault("port " + std::to_string(port) + " of the ROM sockets is write-only");
}

void RomSockets::out(uint16_t port, uint8_t value) {
  if (port == kSetFlagPort) {
    set_flag_ = value;
  } else if (port == kWindowPort) {
    if (value > 1) throw MachineFault("ROM window port takes 00h or 01h");
    set_window(value == 1);
  } else {
    if (value >= kSockets) throw MachineFault("no ROM socket " + std::to_string(value));
    show(port - kQuarterPort, value);
  }
}

void RomSockets::insert(int socket, std::vector<uint8_t> chip) {
  // Ruling out an empty chip keeps the modulo below from dividing by zero, and whole kilobytes
  // keep the size even, which the word sums need to read chip[at + 1].
  if (chip.empty() || chip.size() % 1024 || chip.size() > 4 * kQuarterSize)
    throw MachineFault("a ROM chip is a multiple of 1 KB up to 128 KB");
  auto& views = views_.at(size_t(socket));
  for (int q = 0; q < kQuarters; ++q) {
    views[size_t(q)].resize(kQuarterSize);
    // For a 64 KB chip, quarter 2 starts at 65536 % 65536 = 0 and so repeats quarter 0.
    for (uint32_t i = 0; i < kQuarterSize; ++i) views[size_t(q)][i] = chip[(q * kQuarterSize + i) % chip.size()];
  }
  chips_.at(size_t(socket)) = std::move(chip);
  for (int q = 0; q < kQuarters; ++q) refresh(q);
}

uint16_t quarter_word_sum(const std::vector<uint8_t>& chip, int quarter) {
  uint16_t sum = 0;
  for (uint32_t i = 0; i < RomSockets::kQuarterSize; i += 2) {
    size_t at = (quarter * RomSockets::kQuarterSize + i) % chip.size();
    sum = uint16_t(sum + (chip[at] | chip[at + 1] << 8));
  }
  return sum;
}

uint16_t RomSockets::quarter_word_sum(int socket, int quarter) const {
  const auto& c = chip(socket);
  // 4000h words of FFFFh, each adding -1 modulo 10000h, give C000h.
  if (c.empty()) return uint16_t(0xFFFF * (kQuarterSize / 2));
  return cfgsim::quarter_word_sum(c, quarter);
}

void RomSockets::set_window(bool on) {
  on_ = on;
  for (int q = 0; q < kQuarters; ++q) refresh(q);
}

// A choice made while the window is off is kept in shown_ and takes effect when set_window turns
// it on.
void RomSockets::show(int quarter, int socket) {
  shown_.at(size_t(quarter)) = socket;
  refresh(quarter);
}

void RomSockets::refresh(int quarter) {
  if (!on_) {
    window_.show(quarter, window_.ram(quarter));
    return;
  }
  int socket = shown_[size_t(quarter)];
  auto& view = views_[size_t(socket)][size_t(quarter)];
  // The frame gets a pointer into views_ or empty_ and is marked not writable, so the images are
  // never a target for copying back.
  window_.show(quarter, {view.empty() ? empty_.data() : view.data(), false});
}

namespace {

constexpr size_t kHeaderSize = 256;

// A xorshift generator: the same seed gives the same bytes, and a shorter chip is a prefix of a
// longer one.
std::vector<uint8_t> filler(size_t bytes, unsigned seed) {
  std::vector<uint8_t> out(bytes);
  uint32_t x = 2463534242u ^ (seed * 2654435761u);
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = uint8_t(x >> 24);
  }
  return out;
}

void put_name(uint8_t* at, const std::optional<std::string>& name, size_t length) {
  if (!name) return;  // stays zeros: not a valid name
  for (size_t i = 0; i < length; ++i) at[i] = i < name->size() ? uint8_t((*name)[i]) : uint8_t(' ');
}

}  // namespace

void insert_rom_chips(const std::vector<RomDefinition>& roms, RomSockets& sockets) {
  std::map<int, std::vector<uint8_t>> chips;
  auto make = [&](int socket, int kb, unsigned seed) -> std::vector<uint8_t>& {
    if (chips.count(socket)) throw MachineFault("two chips in ROM socket " + std::to_string(socket));
    // Seed 0 means none was given; the socket number then supplies one, so chips in different
    // sockets still differ.
    return chips[socket] = filler(size_t(kb) * 1024, seed ? seed : unsigned(socket + 1));
  };
  for (const RomDefinition& r : roms) {
    int count = 1;
    // Negative entries are unused slots. A 128 KB ROM with three other chips gets 128 / 4 = 32 KB
    // per chip.
    for (int s : r.other_chips) count += s >= 0;
    int kb = r.chip_kb ? *r.chip_kb : r.size_kb / count;
    if (kb < 1) throw MachineFault("ROM in socket " + std::to_string(r.socket) + " has chips of no size");
    make(r.socket, kb, r.seed);
    for (int s : r.other_chips)
      if (s >= 0) make(s, kb, r.seed ? r.seed + unsigned(s) + 1 : 0);
  }
  for (const RomDefinition& r : roms) {
    if (!r.has_header) continue;
    std::vector<uint8_t>& top = chips[r.socket];
    uint8_t* h = top.data() + top.size() - kHeaderSize;
    std::fill(h, h + kHeaderSize, uint8_t(0));
    h[0x00] = 0x66;
    h[0x01] = 0xBB;
    h[0x02] = r.type;
    h[0x03] = r.bootable;
    h[0x07] = uint8_t(r.size_kb);
    h[0x13] = uint8_t(r.word13);
    h[0x14] = uint8_t(r.word13 >> 8);
    put_name(h + 0x4D, r.short_name, 9);
    put_name(h + 0x8E, r.long_name, 18);
    int count = 1;
    for (size_t i = 0; i < r.other_chips.size(); ++i) {
      int s = r.other_chips[i];
      if (s < 0) continue;
      ++count;
      // Quarter 2 starts 64 KB in, which wraps to offset 0 for a 32 KB or 64 KB chip.
      uint16_t sum = quarter_word_sum(chips[s], 2);
      // The slot follows the list index, not the count of chips present: index 2 is stored at 8Ah
      // and 8Bh even if index 1 is unused.
      h[0x86 + 2 * i] = uint8_t(sum);
      h[0x87 + 2 * i] = uint8_t(sum >> 8);
    }
    h[0x85] = uint8_t(count);
    h[0xFC] = r.parts;
    h[0xFD] = r.part;
    // Applied last, so a description can override any header byte computed above.
    for (auto [offset, value] : r.header_bytes) h[offset] = value;
  }
  for (auto& [socket, chip] : chips) sockets.insert(socket, std::move(chip));
}

}  // namespace cfgsim
