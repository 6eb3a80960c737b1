// SPDX-License-Identifier: MIT
// The keyboard hardware behind ports 60h to 64h.
//
// Models 0 to 4: an 8255 (port A 60h, port B 61h, control 63h) and the
// keyboard microcontroller. Port A turned to output (89h), a command byte
// written, and port B set to CCh hand the byte over; the microcontroller
// answers on its handshake line, which the program reads as bit 2 of port
// 379h: low for a few reads, high for a few, then low again. With port A an
// input again (99h), a version command (09h) is answered by the reply byte
// after a few reads of 0. The exchange must run with interrupts disabled,
// or the BIOS keyboard interrupt would take the reply first.
//
// Models 5 and 6: an 8042 (data 60h, status and command 64h). Status bit 1
// is set while a command is taken in, bit 0 while a byte waits. Command 08h
// is answered with the two bytes of the firmware date; it must come with
// IRQ 1 masked at the interrupt controller, or the BIOS would take them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Devices.h"

namespace cfgsim {

class KeyboardInterface8255 : public PortDevice {
 public:
  static constexpr uint8_t kOutputMode = 0x89, kInputMode = 0x99, kStrobe = 0xCC, kVersionCommand = 0x09;

  // reply: the version byte, or none; handshake: "ok", "low" (never rises)
  // or "high" (never falls).
  KeyboardInterface8255(std::optional<uint8_t> reply, std::string handshake,
                        std::function<bool()> interrupts_enabled);

  const char* name() const override { return "8255 keyboard interface"; }
  std::vector<uint16_t> ports() const override { return {0x60, 0x61, 0x63}; }
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

  // The handshake line, as bit 2 of port 379h shows it; each read counts.
  bool read_handshake();
  uint8_t port_b() const { return port_b_; }
  uint8_t mode() const { return mode_; }
  const std::vector<uint8_t>& commands() const { return commands_; }

 private:
  std::optional<uint8_t> reply_;
  std::string handshake_;
  std::function<bool()> interrupts_enabled_;
  uint8_t mode_ = kInputMode, port_a_ = 0, port_b_ = 0x30;
  int handshake_reads_ = -1;          // -1: no command being taken
  int reply_reads_ = -1;              // -1: no reply due
  bool version_asked_ = false;
  std::vector<uint8_t> commands_;
};

class KeyboardController8042 : public PortDevice {
 public:
  static constexpr uint8_t kDateCommand = 0x08;

  KeyboardController8042(const class Pic& pic, std::optional<uint16_t> date, bool busy);

  const char* name() const override { return "8042 keyboard controller"; }
  std::vector<uint16_t> ports() const override { return {0x60, 0x64}; }
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

 private:
  const Pic& pic_;
  std::optional<uint16_t> date_;
  bool busy_;
  int taking_ = 0;                    // status reads until the command is in
  std::deque<uint8_t> output_;
};

}  // namespace cfgsim
