// SPDX-License-Identifier: MIT
#include "Devices.h"

namespace cfgsim {

// A raised IRQ waits in requested_ until acknowledge() moves its bit to in_service_, where it
// holds back itself and all higher-numbered IRQs until an EOI clears the lowest bit set.
uint8_t Pic::in(uint16_t port) {
  return port == kData ? mask_ : requested_;
}

void Pic::out(uint16_t port, uint8_t value) {
  if (port == kData) {
    mask_ = value;
    return;
  }
  if (value != 0x20) throw MachineFault("interrupt controller command other than EOI");
  for (int irq = 0; irq < 8; ++irq)
    if (in_service_ & (1 << irq)) {
      in_service_ &= uint8_t(~(1 << irq));
      return;
    }
}

int Pic::deliverable() const {
  for (int irq = 0; irq < 8; ++irq) {
    uint8_t bit = uint8_t(1 << irq);
    if (in_service_ & bit) return -1;          // same or higher priority busy
    if ((requested_ & bit) && !(mask_ & bit)) return irq;
  }
  return -1;
}

// Call this only when deliverable() is not -1, as a shift by -1 is undefined.
uint8_t Pic::acknowledge() {
  int irq = deliverable();
  requested_ &= uint8_t(~(1 << irq));
  in_service_ |= uint8_t(1 << irq);
  return uint8_t(kFirstVector + irq);
}

}  // namespace cfgsim
