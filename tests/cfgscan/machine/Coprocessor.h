// SPDX-License-Identifier: MIT
// The 8087 socket. Unicorn's CPU always has a coprocessor (FNINIT and
// FNSTCW store 037Fh), so a machine without one is modelled here: while a
// block that holds FNSTCW runs, the last word write of the coprocessor's
// control word value is noted and undone before anything reads it, so
// memory keeps its old contents, as on an 8086 whose coprocessor socket is
// empty (the escape instruction computes its address and does nothing).
#pragma once

#include <cstdint>
#include <optional>

#include "Memory.h"

namespace cfgsim {

class AbsentCoprocessor {
 public:
  explicit AbsentCoprocessor(Memory& memory) : memory_(memory) {}

  // A block is about to run; `stores` = it holds a control word store.
  void block(bool stores);
  // The CPU is about to write or read memory.
  void before_write(uint32_t address, int size, uint16_t value, uint16_t control_word);
  void before_read(uint32_t address, int size);

  bool armed() const { return armed_; }
  int stores_undone() const { return undone_; }

 private:
  void undo();

  Memory& memory_;
  bool armed_ = false;
  struct Store {
    uint32_t address;
    uint16_t old;
  };
  std::optional<Store> pending_;
  int undone_ = 0;
};

// Is this instruction FNSTCW (or FSTCW) with a memory operand?
bool stores_control_word(const uint8_t* code, size_t available);

}  // namespace cfgsim
