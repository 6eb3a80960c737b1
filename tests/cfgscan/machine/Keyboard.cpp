// SPDX-License-Identifier: MIT
#include "Keyboard.h"

#include <cctype>
#include <cstring>

namespace cfgsim {

// Turns the key script into a buffer of key codes. Type-ahead keys enter it at once or after a
// take(), while a waiting key leaves the script in program_waits() and arrives through tick()
// three ticks later.
Keyboard::Keyboard(const std::vector<KeyGroup>& script, bool auto_return) : auto_return_(auto_return) {
  for (const KeyGroup& group : script)
    for (char c : group.keys) script_.push_back({uint8_t(c), group.ahead});
  type_ahead();
}

void Keyboard::type_ahead() {
  while (!script_.empty() && script_.front().ahead) {
    buffer_.push_back(key_code(script_.front().character));
    script_.pop_front();
  }
}

// The buffer must not be empty, so check has_key() first.
uint16_t Keyboard::take() {
  uint16_t key = buffer_.front();
  buffer_.pop_front();
  type_ahead();
  return key;
}

bool Keyboard::program_waits(uint32_t now) {
  // Repeated calls during one wait neither use up another key nor put off the arrival.
  if (typing_) return true;
  if (script_.empty() && !auto_return_) return false;
  typed_ = key_code(script_.empty() ? '\r' : script_.front().character);
  if (!script_.empty()) script_.pop_front();
  typing_ = now + kTypingTicks;
  return true;
}

void Keyboard::tick(uint32_t now) {
  if (!typing_ || now < *typing_) return;
  typing_.reset();
  buffer_.push_back(typed_);
}

uint16_t Keyboard::key_code(uint8_t c) {
  static const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
  static const uint8_t first_scan[] = {0x02, 0x10, 0x1E, 0x2C};
  switch (c) {
    case '\r': return 0x1C0D;
    case '\x1b': return 0x011B;
    case ' ': return 0x3920;
    case '\t': return 0x0F09;
    case '\b': return 0x0E08;
    default: break;
  }
  uint8_t lower = uint8_t(std::tolower(c));
  for (int r = 0; r < 4; ++r)
    if (const char* at = std::strchr(rows[r], lower); at && lower)
      return uint16_t((first_scan[r] + (at - rows[r])) << 8 | c);
  return c;  // no key of its own: scan code 0
}

}  // namespace cfgsim
