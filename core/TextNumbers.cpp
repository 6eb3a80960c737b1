/*
 * Reads a signed decimal number from a given offset of a text block, after spaces and tabs,
 * yielding 0 where no digit follows and stopping at kNumberLimit in either direction.
 */
#include "TextNumbers.h"

namespace dw {

int LeadingNumber(const char* block, long length, long from) {
  long i = from;
  while (i < length && (block[i] == ' ' || block[i] == '\t')) ++i;
  bool negative = false;
  if (i < length && (block[i] == '+' || block[i] == '-')) negative = block[i++] == '-';
  // Bounded before it grows, so it never overflows.
  int value = 0;
  for (; i < length && block[i] >= '0' && block[i] <= '9'; ++i) {
    const int digit = block[i] - '0';
    // Were the limit 100, a value of 10 could take a 0 (100 / 10 is 10) but not a 1 (99 / 10 is
    // 9); the digits after that stay unread.
    if (value > (kNumberLimit - digit) / 10) return negative ? -kNumberLimit : kNumberLimit;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // namespace dw
