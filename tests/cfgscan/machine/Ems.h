// SPDX-License-Identifier: MIT
// Expanded memory: an EMS driver on INT 67h, and the EMS board whose page
// register at port 258h chooses which of its 16 KB pages the window at
// E000h shows.
//
// The board answers page numbers 80h up to 80h + pages - 1. Any other page
// number, and every page number when there is no board, leaves the window
// on the open bus: it reads what the upper memory area holds there, and
// writes to it are lost at the next page switch. Without a board the
// register port itself reads FFh.
#pragma once

#include <cstdint>
#include <vector>

#include "Devices.h"
#include "Memory.h"

namespace cfgsim {

class EmsBoard : public PortDevice {
 public:
  static constexpr uint16_t kPort = 0x258;
  static constexpr uint32_t kWindow = 0xE0000, kPageSize = 0x4000;
  static constexpr uint8_t kFirstPage = 0x80;

  // pages < 0: no board.
  EmsBoard(BankedRegion& window, Memory& memory, int pages, uint8_t page_register);

  const char* name() const override { return "EMS board"; }
  std::vector<uint16_t> ports() const override { return {kPort}; }
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

  uint8_t page_register() const { return register_; }
  // The word at offset 0 of a page of the board, wherever it is held now.
  uint16_t page_word(int page) const;

 private:
  void show();

  BankedRegion& window_;
  Memory& memory_;
  bool fitted_;
  uint8_t register_;
  std::vector<std::vector<uint8_t>> pages_;
  std::vector<uint8_t> open_bus_;
};

}  // namespace cfgsim
