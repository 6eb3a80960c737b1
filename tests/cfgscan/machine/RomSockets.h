// SPDX-License-Identifier: MIT
// The application ROM sockets: eight sockets of chips, shown through a
// 128 KB window at 8000h to 9FFFh whose four 32 KB quarters can each show
// any socket.
//
// Ports: 405h = 01h / 00h turns the window on / off; 440h + i = the socket
// that quarter i shows; 403h latches a flag the ROM select writes. A chip
// smaller than 128 KB repeats through its socket (the socket does not decode
// the upper address lines), so quarter i shows the chip from offset
// i x 32 KB modulo its size; an empty socket reads FFh.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Description.h"
#include "Devices.h"
#include "Memory.h"

namespace cfgsim {

class RomSockets : public PortDevice {
 public:
  static constexpr int kSockets = 8;
  static constexpr int kQuarters = 4;
  static constexpr uint32_t kWindowBase = 0x80000;
  static constexpr uint32_t kQuarterSize = 0x8000;
  static constexpr uint16_t kSetFlagPort = 0x403;
  static constexpr uint16_t kWindowPort = 0x405;
  static constexpr uint16_t kQuarterPort = 0x440;

  // `window` is the region 80000h to 9FFFFh in four frames.
  explicit RomSockets(BankedRegion& window);

  const char* name() const override { return "ROM socket hardware"; }
  std::vector<uint16_t> ports() const override;
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

  // Puts a chip (a multiple of 1 KB, at most 128 KB) into a socket.
  void insert(int socket, std::vector<uint8_t> chip);
  const std::vector<uint8_t>& chip(int socket) const { return chips_.at(size_t(socket)); }
  // Word sum of the 32 KB that quarter q shows of a socket.
  uint16_t quarter_word_sum(int socket, int quarter) const;

  // Direct control, for the BIOS service of the larger models.
  void set_window(bool on);
  void show(int quarter, int socket);

  bool window_on() const { return on_; }
  int shown(int quarter) const { return shown_.at(size_t(quarter)); }
  uint8_t set_flag() const { return set_flag_; }

 private:
  void refresh(int quarter);

  BankedRegion& window_;
  std::array<std::vector<uint8_t>, kSockets> chips_;
  std::array<std::array<std::vector<uint8_t>, kQuarters>, kSockets> views_;
  std::vector<uint8_t> empty_;
  bool on_ = false;
  std::array<int, kQuarters> shown_{};
  uint8_t set_flag_ = 0;
};

// Word sum of the 32 KB that quarter q shows of a chip.
uint16_t quarter_word_sum(const std::vector<uint8_t>& chip, int quarter);

// Makes the chips of the application ROMs that a description lists: filler
// contents from a seed, the header at the top of the header chip, the word
// sums of the other chips in it; then puts them into their sockets.
void insert_rom_chips(const std::vector<RomDefinition>& roms, RomSockets& sockets);

}  // namespace cfgsim
