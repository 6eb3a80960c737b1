// SPDX-License-Identifier: MIT
#include "ConfigPorts.h"

#include <memory>

#include "Machine.h"

namespace cfgsim {
namespace {

// Answers port reads and writes for the configuration ports from values copied out of the
// Description at construction, keeps the last byte written to each latch, and throws MachineFault
// for an access in the wrong direction.
constexpr uint16_t kInputs[] = {0x379, 0x37A, 0x6F8, 0x322, 0x461, 0x831};
constexpr uint16_t kLatches[] = {0x407, 0x423, 0x424, 0x425, 0x427};
constexpr uint16_t kDiskControls[] = {0x462, 0x832};

}  // namespace

ConfigPorts::ConfigPorts(const Description& d, std::function<bool()> handshake) : handshake_(std::move(handshake)) {
  for (uint16_t p : kInputs) inputs_[p] = d.port(p);
  for (uint16_t p : kLatches) latches_[p] = d.port(p);
}

std::vector<uint16_t> ConfigPorts::ports() const {
  std::vector<uint16_t> out(std::begin(kInputs), std::end(kInputs));
  out.insert(out.end(), std::begin(kLatches), std::end(kLatches));
  out.insert(out.end(), std::begin(kDiskControls), std::end(kDiskControls));
  return out;
}

uint8_t ConfigPorts::in(uint16_t port) {
  auto f = inputs_.find(port);
  if (f == inputs_.end()) throw MachineFault("port " + std::to_string(port) + " is write-only");
  uint8_t v = f->second;
  // The handshake is asked again on each read and replaces only bit 2: a stored FFh reads as FBh
  // while it returns false.
  if (port == 0x379 && handshake_) v = uint8_t((v & ~0x04) | (handshake_() ? 0x04 : 0));
  return v;
}

void ConfigPorts::out(uint16_t port, uint8_t value) {
  // Latches live in their own map, so in() faults on them and a written value shows only through
  // latch().
  if (auto f = latches_.find(port); f != latches_.end()) {
    f->second = value;
    return;
  }
  if (port == 0x462 || port == 0x832) return;   // any value starts the status
  throw MachineFault("port " + std::to_string(port) + " is read-only");
}

void install_config_ports(Machine& m, std::function<bool()> handshake) {
  m.add_device(std::make_unique<ConfigPorts>(m.description(), std::move(handshake)));
}

}  // namespace cfgsim
