// SPDX-License-Identifier: MIT
#include "Screen.h"

#include "Devices.h"

namespace cfgsim {
namespace {

// BIOS data area fields.
constexpr uint32_t kMode = 0x449, kColumns = 0x44A, kPageSize = 0x44C, kPageStart = 0x44E,
                   kCursors = 0x450, kCursorShape = 0x460, kActivePage = 0x462, kCrtcPort = 0x463,
                   kLastRow = 0x484;
// Light grey on black. Clearing and scrolling write it; put stores only the character and leaves
// the cell's attribute as it was.
constexpr uint8_t kAttribute = 0x07;

}  // namespace

// The geometry is stored only in the BIOS data area, and the other methods read it back from
// there, so a program that changes those fields changes what they do.
void Screen::set_mode(uint8_t mode) {
  if (mode > 3 && mode != 7) throw MachineFault("video mode " + std::to_string(mode) + " is not modelled");
  int columns = mode < 2 ? 40 : 80;
  // A page is rounded up from its 25 rows of two-byte cells: 40 columns need 2000 bytes of 2048,
  // 80 columns need 4000 of 4096.
  uint16_t page_size = columns == 40 ? 0x800 : 0x1000;
  memory_.set_byte(kMode, mode);
  memory_.set_word(kColumns, uint16_t(columns));
  memory_.set_word(kPageSize, page_size);
  memory_.set_word(kPageStart, 0);
  for (int p = 0; p < 8; ++p) memory_.set_word(kCursors + 2 * p, 0);
  memory_.set_word(kCursorShape, mode == 7 ? 0x0B0C : 0x0607);
  memory_.set_byte(kActivePage, 0);
  memory_.set_word(kCrtcPort, mode == 7 ? 0x3B4 : 0x3D4);
  memory_.set_byte(kLastRow, kRows - 1);
  uint32_t base = mode == 7 ? 0xB0000 : 0xB8000;
  // Mode 7 has room for one 4 KB page; the colour modes have 32 KB, which is eight pages of 80
  // columns.
  uint32_t size = mode == 7 ? 0x1000 : 0x8000;
  for (uint32_t a = base; a < base + size; a += 2) {
    memory_.set_byte(a, ' ');
    memory_.set_byte(a + 1, kAttribute);
  }
  changed_ = true;
}

uint8_t Screen::mode() const { return memory_.byte(kMode); }
int Screen::columns() const { return memory_.word(kColumns); }
int Screen::active_page() const { return memory_.byte(kActivePage); }
uint16_t Screen::cursor_shape() const { return memory_.word(kCursorShape); }

uint32_t Screen::page_base(int page) const {
  uint32_t base = mode() == 7 ? 0xB0000 : 0xB8000;
  return base + uint32_t(page) * memory_.word(kPageSize);
}

std::pair<int, int> Screen::cursor(int page) const {
  // Row in the high byte, column in the low one: 1805h is row 24, column 5. The mask keeps the
  // page within the eight cursor words.
  uint16_t at = memory_.word(kCursors + 2 * uint32_t(page & 7));
  return {at >> 8, at & 0xFF};
}

void Screen::set_cursor(int page, int row, int column) {
  memory_.set_word(kCursors + 2 * uint32_t(page & 7), uint16_t(row << 8 | column));
}

void Screen::scroll_up(int page) {
  uint32_t base = page_base(page);
  uint32_t row_bytes = uint32_t(columns()) * 2;
  // Copying upwards from the lowest address reads each byte before the copy overwrites it.
  for (uint32_t a = base; a < base + row_bytes * (kRows - 1); ++a) memory_.set_byte(a, memory_.byte(a + row_bytes));
  for (uint32_t a = base + row_bytes * (kRows - 1); a < base + row_bytes * kRows; a += 2) {
    memory_.set_byte(a, ' ');
    memory_.set_byte(a + 1, kAttribute);
  }
}

void Screen::put(uint8_t c) {
  int page = active_page();
  auto [row, column] = cursor(page);
  switch (c) {
    case '\r': column = 0; break;
    case '\n': ++row; break;
    case '\b': if (column > 0) --column; break;
    case '\a': break;
    default:
      memory_.set_byte(page_base(page) + uint32_t(row * columns() + column) * 2, c);
      if (++column == columns()) column = 0, ++row;
      break;
  }
  // One byte moves the cursor down by at most one row, so a single scroll brings it back onto the
  // page.
  if (row == kRows) {
    scroll_up(page);
    row = kRows - 1;
  }
  set_cursor(page, row, column);
  changed_ = true;
}

std::vector<std::string> Screen::rows() const {
  std::vector<std::string> out;
  uint32_t base = page_base(active_page());
  for (int r = 0; r < kRows; ++r) {
    std::string line;
    for (int c = 0; c < columns(); ++c) line += char(memory_.byte(base + uint32_t(r * columns() + c) * 2));
    // For a blank row find_last_not_of returns npos, and npos + 1 is 0, so the whole line is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out.push_back(line);
  }
  return out;
}

std::string Screen::text() const {
  std::vector<std::string> r = rows();
  while (!r.empty() && r.back().empty()) r.pop_back();
  std::string out;
  for (size_t i = 0; i < r.size(); ++i) out += (i ? "\n" : "") + r[i];
  return out;
}

bool Screen::take_changed() {
  // Reading clears the flag, so several changes between two calls are reported once.
  bool c = changed_;
  changed_ = false;
  return c;
}

}  // namespace cfgsim
