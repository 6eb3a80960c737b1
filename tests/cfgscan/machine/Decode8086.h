// SPDX-License-Identifier: MIT
// Length and validity of 8086 instructions, for counting executed
// instructions and for refusing code that a later processor would need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cfgsim {

struct Decoded {
  int length = 1;          // bytes, prefixes included
  bool valid = true;       // false: not an 8086 (or 8087) instruction
  std::string problem;     // why it is not, when invalid
};

// Decodes the instruction at `code`; `available` bytes may be read.
Decoded decode_8086(const uint8_t* code, size_t available);

}  // namespace cfgsim
