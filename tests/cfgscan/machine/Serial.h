// SPDX-License-Identifier: MIT
// The serial port at 3F8h: an 8250 UART and, on its line, a scripted
// Hayes-compatible modem.
//
// The modem hears what the UART sends only when the line is set up as it
// expects (divisor 96, 8 data bits, DTR on); it collects a command up to
// CR and, if the script has a reply for it, sends the reply's bytes that
// many ticks later. Transmission takes no time: the transmitter is always
// empty, unless the UART is described as stuck.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Description.h"
#include "Devices.h"

namespace cfgsim {

class Modem {
 public:
  Modem(std::vector<ModemReply> replies, std::function<uint32_t()> now) : replies_(std::move(replies)), now_(std::move(now)) {}

  void hear(uint8_t c);
  bool has_byte() const;
  uint8_t take();
  const std::vector<std::string>& commands() const { return commands_; }

 private:
  std::vector<ModemReply> replies_;
  std::function<uint32_t()> now_;
  std::string line_;
  struct Due {
    uint32_t tick;
    uint8_t c;
  };
  std::deque<Due> sending_;
  std::vector<std::string> commands_;
};

class Uart8250 : public PortDevice {
 public:
  static constexpr uint16_t kBase = 0x3F8;

  Uart8250(const Description& d, Modem* modem);

  const char* name() const override { return "8250 UART"; }
  std::vector<uint16_t> ports() const override;
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

  uint8_t mcr() const { return mcr_; }
  uint8_t lcr() const { return lcr_; }
  uint8_t ier() const { return ier_; }
  uint16_t divisor() const { return divisor_; }
  const Modem* modem() const { return modem_; }

 private:
  bool latch() const { return lcr_ & 0x80; }

  Modem* modem_;
  bool stuck_;
  uint8_t mcr_, lcr_, ier_;
  uint16_t divisor_;
};

}  // namespace cfgsim
