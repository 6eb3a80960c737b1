// SPDX-License-Identifier: MIT
#include "Ems.h"

#include <cstring>
#include <memory>

#include "Machine.h"

namespace cfgsim {

// Provides expanded memory in two separate parts: a driver that answers INT 67h from the
// description's settings, and a board that switches its window between pages. A write to the
// board's port stores the page number, and show() then points the window at that page or at a copy
// of the memory found there at construction. The driver's page counts and the board's pages do not
// depend on each other.
EmsBoard::EmsBoard(BankedRegion& window, Memory& memory, int pages, uint8_t page_register)
    : window_(window), memory_(memory), fitted_(pages >= 0), register_(page_register), open_bus_(kPageSize) {
  // This copy must be taken before the first show(), which may replace what the window holds.
  std::memcpy(open_bus_.data(), memory.data() + kWindow, kPageSize);
  for (int p = 0; p < pages; ++p) {
    pages_.emplace_back(kPageSize);
    // The pattern gives pages different contents: page 0 starts with the word 0D00h and page 1
    // with 1407h.
    for (uint32_t i = 0; i < kPageSize; ++i) pages_.back()[i] = uint8_t(p * 7 + i * 13);
  }
  show();
}

uint8_t EmsBoard::in(uint16_t) { return fitted_ ? register_ : 0xFF; }

void EmsBoard::out(uint16_t, uint8_t value) {
  register_ = value;
  show();
}

void EmsBoard::show() {
  // Register values below 80h give a negative page, which falls to the open bus like one past the
  // end.
  int page = register_ - kFirstPage;
  if (fitted_ && page >= 0 && page < int(pages_.size())) {
    window_.show(0, {pages_[size_t(page)].data(), true});
  } else {
    window_.show(0, {open_bus_.data(), false, true});
  }
}

uint16_t EmsBoard::page_word(int page) const {
  // The page in the window is read through memory, where the program's writes go; the others are
  // read from their own buffers. A page number the board lacks makes at() throw.
  if (fitted_ && page == register_ - kFirstPage) return memory_.word(kWindow);
  const std::vector<uint8_t>& p = pages_.at(size_t(page));
  return uint16_t(p[0] | p[1] << 8);
}

namespace {

// Where the driver's device header lies; INT 67h points into it.
constexpr uint16_t kDriverSegment = 0x0C00;
// The 8-byte device name fills 0Ah to 11h, so the entry comes right after it.
constexpr uint16_t kDriverEntry = 0x0012;

enum EmsStatus : uint8_t { kOk = 0x00, kFailed = 0x80 };

void install_driver(Machine& m) {
  const EmsDriverSettings& e = m.description().ems_driver;
  if (!e.present) return;
  Memory& mem = m.memory();
  uint32_t header = linear(kDriverSegment, 0);
  mem.fill(header, 0, 0x20);
  mem.write(header + 0x0A, "EMMXXXX0", 8);
  // jmp far F000h:stub of INT 67h, so that the service runs.
  uint16_t stub = uint16_t(m.stub_address(0x67) - linear(Machine::kRomSegment, 0));
  const uint8_t jump[] = {0xEA, uint8_t(stub), uint8_t(stub >> 8), 0x00, 0xF0};
  mem.write(header + kDriverEntry, jump, sizeof jump);
  // The vector points into the driver's segment, not at the stub, because programs find an EMS
  // driver by looking for its name at offset 0Ah of the vector's segment.
  mem.set_word(4u * 0x67, kDriverEntry);
  mem.set_word(4u * 0x67 + 2, kDriverSegment);

  auto fails = [&m, &e](uint16_t function) {
    // An empty failing compares unequal to every function number, so then no call fails.
    if (e.failing != function) return false;
    m.set_ah(kFailed);
    return true;
  };
  m.add_service(0x67, 0x42, "EMS page counts", [&m, &e, fails] {
    if (fails(0x42)) return;
    m.set_ah(kOk);
    m.set_reg(Reg::DX, e.pages);
    m.set_reg(Reg::BX, e.free);
  });
  m.add_service(0x67, 0x46, "EMS version", [&m, &e, fails] {
    if (fails(0x46)) return;
    // Setting all of AX also clears AH, the success status; version 4.0 gives 0040h.
    m.set_reg(Reg::AX, e.version);
  });
  m.add_service(0x67, 0x58, 0x00, "EMS mappable pages", [&m, &e, fails] {
    if (e.version < 0x40) throw MachineFault("EMS function 5800h asked of a version 3.2 driver");
    if (fails(0x5800)) return;
    // The page frame at E000h, then the pages that back conventional
    // memory, from 4000h up.
    std::vector<uint16_t> segments = {0xE000, 0xE400, 0xE800, 0xEC00};
    // Two backfill pages add 4000h and 4400h. They get page numbers 4 and 5, after the frame's 0
    // to 3, and CX becomes 6.
    for (int i = 0; i < e.backfill; ++i) segments.push_back(uint16_t(0x4000 + 0x400 * i));
    uint32_t at = linear(m.reg(Reg::ES), m.reg(Reg::DI));
    for (size_t i = 0; i < segments.size(); ++i) {
      m.memory().set_word(uint32_t(at + 4 * i), segments[i]);
      m.memory().set_word(uint32_t(at + 4 * i + 2), uint16_t(i));
    }
    m.set_ah(kOk);
    m.set_reg(Reg::CX, uint16_t(segments.size()));
  });
}

}  // namespace

void install_ems(Machine& m) {
  install_driver(m);
  const Description& d = m.description();
  // The window and the device are added even without a board, so that the port still answers FFh.
  BankedRegion& window = m.add_banked_region(EmsBoard::kWindow, EmsBoard::kPageSize, 1);
  m.add_device(std::make_unique<EmsBoard>(window, m.memory(), d.ems_board_pages, d.ems_register));
}

}  // namespace cfgsim
