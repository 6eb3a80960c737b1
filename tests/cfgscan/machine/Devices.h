// SPDX-License-Identifier: MIT
// I/O devices of the simulated machine: each owns a few ports.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace cfgsim {

// Anything the program does that the machine does not model, or that real
// hardware would not take, is thrown as a fault: the run stops and fails.
class MachineFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual const char* name() const = 0;
  virtual std::vector<uint16_t> ports() const = 0;
  virtual uint8_t in(uint16_t port) = 0;
  virtual void out(uint16_t port, uint8_t value) = 0;
};

// The 8259 interrupt controller, as far as BIOS and programs use it after
// start-up: the mask register, in-service bits and non-specific EOI.
class Pic : public PortDevice {
 public:
  static constexpr uint16_t kCommand = 0x20, kData = 0x21;
  static constexpr uint8_t kFirstVector = 0x08;

  const char* name() const override { return "interrupt controller"; }
  std::vector<uint16_t> ports() const override { return {kCommand, kData}; }
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

  void raise(int irq) { requested_ |= uint8_t(1 << irq); }
  // The IRQ the CPU would take now if interrupts are enabled, or -1.
  int deliverable() const;
  // The CPU takes it: returns its vector.
  uint8_t acknowledge();
  uint8_t mask() const { return mask_; }

 private:
  uint8_t mask_ = 0, requested_ = 0, in_service_ = 0;
};

}  // namespace cfgsim
