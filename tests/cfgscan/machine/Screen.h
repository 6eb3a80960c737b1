// SPDX-License-Identifier: MIT
// Text-mode display: video memory, the BIOS data area fields that describe
// it, and the teletype output that DOS console writes go through.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Memory.h"

namespace cfgsim {

class Screen {
 public:
  explicit Screen(Memory& memory) : memory_(memory) {}

  // BIOS mode set: text modes 0 to 3 and 7; clears every page.
  void set_mode(uint8_t mode);
  uint8_t mode() const;
  int columns() const;
  static constexpr int kRows = 25;
  int active_page() const;

  std::pair<int, int> cursor(int page) const;  // row, column
  void set_cursor(int page, int row, int column);
  uint16_t cursor_shape() const;

  // Teletype output on the active page: CR, LF, BS and BEL act, every other
  // byte is shown; the line wraps at the right edge and the page scrolls.
  void put(uint8_t c);

  // The active page: each row with trailing spaces removed, trailing empty
  // rows removed, rows joined by '\n'.
  std::string text() const;
  std::vector<std::string> rows() const;

  // Changes to what is shown since the last call.
  bool take_changed();

 private:
  uint32_t page_base(int page) const;
  void scroll_up(int page);

  Memory& memory_;
  bool changed_ = false;
};

}  // namespace cfgsim
