// SPDX-License-Identifier: MIT
#include "Serial.h"

#include <memory>

#include "Machine.h"

namespace cfgsim {

// Connects a program's UART register accesses to a modem that answers from a script. A byte
// written to the data register reaches hear if the line is set up right; CR ends the command and
// queues the reply with the tick at which it is due. The program then polls the line status in
// register 5 and reads register 0, which takes bytes from that queue. install_serial builds both
// parts and ties the modem's clock to the machine's ticks.
void Modem::hear(uint8_t c) {
  if (c != '\r') {
    line_ += char(c);
    return;
  }
  commands_.push_back(line_);
  const ModemReply* reply = nullptr;
  for (const ModemReply& r : replies_)
    if (r.command == line_) reply = &r;
  line_.clear();
  if (!reply || !reply->text) return;
  uint32_t due = now_() + reply->delay;
  for (char b : *reply->text) sending_.push_back({due, uint8_t(b)});
}

// Only the front is checked, so replies leave in the order of their commands: a later one with a
// shorter delay still waits behind an earlier one.
bool Modem::has_byte() const { return !sending_.empty() && sending_.front().tick <= now_(); }

// The queue must not be empty; in() asks has_byte first.
uint8_t Modem::take() {
  uint8_t c = sending_.front().c;
  sending_.pop_front();
  return c;
}

Uart8250::Uart8250(const Description& d, Modem* modem)
    : modem_(modem), stuck_(d.uart_stuck), mcr_(d.uart_mcr), lcr_(d.uart_lcr), ier_(d.uart_ier),
      divisor_(d.uart_divisor) {}

std::vector<uint16_t> Uart8250::ports() const {
  std::vector<uint16_t> out;
  for (uint16_t p = kBase; p < kBase + 8; ++p) out.push_back(p);
  return out;
}

uint8_t Uart8250::in(uint16_t port) {
  switch (port - kBase) {
    case 0:
      // With bit 7 of the line control register set, registers 0 and 1 are the divisor's low and
      // high bytes.
      if (latch()) return uint8_t(divisor_);
      return modem_ && modem_->has_byte() ? modem_->take() : 0;
    case 1: return latch() ? uint8_t(divisor_ >> 8) : ier_;
    case 3: return lcr_;
    case 4: return mcr_;
    case 5: return uint8_t((stuck_ ? 0x00 : 0x60) | (modem_ && modem_->has_byte() ? 0x01 : 0x00));
    default: throw MachineFault("UART register " + std::to_string(port - kBase) + " is not modelled");
  }
}

void Uart8250::out(uint16_t port, uint8_t value) {
  switch (port - kBase) {
    case 0:
      if (latch()) {
        divisor_ = uint16_t((divisor_ & 0xFF00) | value);
      } else {
        if (stuck_) throw MachineFault("a byte written while the transmitter is full");
        if (ier_) throw MachineFault("UART interrupts are not modelled: a byte sent with IER " + std::to_string(ier_));
        // A byte sent with any other setting is dropped without a fault, so the modem stays
        // silent.
        bool line_right = divisor_ == 96 && (lcr_ & 0x03) == 0x03 && (mcr_ & 0x01);
        if (modem_ && line_right) modem_->hear(value);
      }
      return;
    case 1:
      if (latch()) divisor_ = uint16_t((divisor_ & 0x00FF) | value << 8);
      else ier_ = value;
      return;
    case 3: lcr_ = value; return;
    case 4: mcr_ = value; return;
    default: throw MachineFault("UART register " + std::to_string(port - kBase) + " is not modelled for writes");
  }
}

void install_serial(Machine& m) {
  const Description& d = m.description();
  m.add_service(0x14, 0x80, "serial port set-up", [] {});
  Modem* modem = nullptr;
  if (d.modem) {
    auto owned = std::make_shared<Modem>(d.modem_replies, [&m] { return m.now_tick(); });
    modem = owned.get();
    // The UART holds only a plain pointer, so ownership of the modem goes to the machine.
    m.keep(owned);
  }
  m.add_device(std::make_unique<Uart8250>(d, modem));
}

}  // namespace cfgsim
