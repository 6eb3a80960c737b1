// Numbers written as text inside a block of bytes, as the description
// trailer holds them.
#pragma once

namespace dw {

// A number read as kNumberLimit stands for every longer one: it is far
// beyond any sectors per track or version, and keeps the value in range
// where long is 32 bits.
constexpr int kNumberLimit = 1000000000;

// The decimal number that begins at block[from], read as atoi reads it
// (leading blanks, an optional sign, then digits) but never past
// block[length - 1]; 0 when there are no digits, ±kNumberLimit when it is
// longer than that.
int LeadingNumber(const char* block, long length, long from);

}  // namespace dw
