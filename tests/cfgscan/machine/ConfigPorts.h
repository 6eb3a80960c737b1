// SPDX-License-Identifier: MIT
// The maker's configuration ports: bits that tell the drives (379h, 37Ah,
// 6F8h, 322h), the hard disk controller's control and status pairs
// (462h/461h, 832h/831h), and the latches that the keyboard and modem
// probes write (407h, 423h, 424h, 425h, 427h). Bit 2 of port 379h is the
// keyboard microcontroller's handshake line where there is one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "Description.h"
#include "Devices.h"

namespace cfgsim {

class ConfigPorts : public PortDevice {
 public:
  ConfigPorts(const Description& d, std::function<bool()> handshake);

  const char* name() const override { return "configuration ports"; }
  std::vector<uint16_t> ports() const override;
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

  // A latch's value now.
  uint8_t latch(uint16_t port) const { return latches_.at(port); }

 private:
  std::map<uint16_t, uint8_t> inputs_, latches_;
  std::function<bool()> handshake_;
};

}  // namespace cfgsim
