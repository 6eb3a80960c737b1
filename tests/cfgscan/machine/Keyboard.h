// SPDX-License-Identifier: MIT
// The BIOS keyboard buffer, filled from a key script.
//
// The script is a list of groups. Keys of a type-ahead group go into the
// buffer at once: the first groups at start-up, a later group as soon as the
// key before it has been read. Keys of a waiting group are typed one at a
// time while the program waits for a key with the buffer empty, a few ticks
// after it started waiting.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "Description.h"

namespace cfgsim {

class Keyboard {
 public:
  static constexpr uint32_t kTypingTicks = 3;

  Keyboard(const std::vector<KeyGroup>& script, bool auto_return);

  bool has_key() const { return !buffer_.empty(); }
  uint16_t peek() const { return buffer_.front(); }   // scan code << 8 | character
  uint16_t take();

  // The program waits with the buffer empty at tick `now`. Returns false if
  // the script has no key left for it.
  bool program_waits(uint32_t now);
  // A timer tick: a key being typed arrives.
  void tick(uint32_t now);

  size_t keys_left() const { return script_.size() + (typing_ ? 1 : 0); }

  // Scan code << 8 | character for a character typed on the keyboard.
  static uint16_t key_code(uint8_t character);

 private:
  struct Key {
    uint8_t character;
    bool ahead;
  };
  void type_ahead();

  std::deque<Key> script_;
  bool auto_return_;
  std::deque<uint16_t> buffer_;
  std::optional<uint32_t> typing_;    // tick at which the key arrives
  uint16_t typed_ = 0;
};

}  // namespace cfgsim
