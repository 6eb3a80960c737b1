// SPDX-License-Identifier: MIT
#include "Coprocessor.h"

namespace cfgsim {

bool stores_control_word(const uint8_t* code, size_t available) {
  size_t at = 0;
  while (at < available && (code[at] == 0x26 || code[at] == 0x2E || code[at] == 0x36 || code[at] == 0x3E ||
                            code[at] == 0x9B))
    ++at;
  if (at + 1 >= available || code[at] != 0xD9) return false;
  uint8_t modrm = code[at + 1];
  return (modrm >> 6) != 3 && ((modrm >> 3) & 7) == 7;
}

void AbsentCoprocessor::block(bool stores) {
  undo();
  armed_ = stores;
}

void AbsentCoprocessor::before_write(uint32_t address, int size, uint16_t value, uint16_t control_word) {
  if (!armed_ || size != 2 || value != control_word) return;
  // The hook cannot tell which instruction of the block writes, so an
  // earlier word write of the same value (a "mov word [x], 0" while the
  // control word is still 0) is taken as an ordinary write once a later one
  // comes: only the last such write of the block is the store undone.
  pending_ = Store{address, memory_.word(address)};
}

void AbsentCoprocessor::before_read(uint32_t address, int size) {
  if (pending_ && address < pending_->address + 2 && address + uint32_t(size) > pending_->address) undo();
}

void AbsentCoprocessor::undo() {
  if (!pending_) return;
  memory_.set_word(pending_->address, pending_->old);
  pending_.reset();
  ++undone_;
}

}  // namespace cfgsim
