// SPDX-License-Identifier: MIT
#include "KeyboardHardware.h"

#include <memory>

#include "Machine.h"

namespace cfgsim {
namespace {

// Simulates the keyboard hardware of both machine families, counting the program's reads instead
// of measuring time. On the 8255, a strobe on port B hands over the byte in port A and restarts
// the handshake, and a later switch to input mode starts the reply. The 8042 queues its answer as
// soon as the command arrives. Both throw MachineFault when the BIOS interrupt handler could have
// taken the answer first.
constexpr int kHandshakeLowReads = 3, kHandshakeHighReads = 5, kReplyZeroReads = 20, kTakingReads = 2;

}  // namespace

KeyboardInterface8255::KeyboardInterface8255(std::optional<uint8_t> reply, std::string handshake,
                                             std::function<bool()> interrupts_enabled)
    : reply_(reply), handshake_(std::move(handshake)), interrupts_enabled_(std::move(interrupts_enabled)) {}

uint8_t KeyboardInterface8255::in(uint16_t port) {
  if (port == 0x61) return port_b_;
  if (port == 0x63) throw MachineFault("the 8255 control register is write-only");
  if (mode_ != kInputMode) return port_a_;
  if (reply_reads_ < 0) return 0;
  if (interrupts_enabled_()) throw MachineFault("keyboard reply read with interrupts enabled");
  // The first 20 reads give 0 and the 21st gives the reply, which then stays. reply_ has a value
  // here, as the count leaves -1 only when there is one.
  if (reply_reads_ < kReplyZeroReads) {
    ++reply_reads_;
    return 0;
  }
  return *reply_;
}

void KeyboardInterface8255::out(uint16_t port, uint8_t value) {
  if (port == 0x63) {
    if (value != kOutputMode && value != kInputMode) throw MachineFault("8255 mode other than 89h or 99h");
    mode_ = value;
    // Each switch to input after a version command starts the zero reads over.
    if (mode_ == kInputMode && version_asked_ && reply_) reply_reads_ = 0;
    return;
  }
  if (port == 0x60) {
    if (mode_ != kOutputMode) throw MachineFault("write to 8255 port A while it is an input");
    port_a_ = value;
    return;
  }
  port_b_ = value;
  if (value == kStrobe && mode_ == kOutputMode) {
    if (interrupts_enabled_()) throw MachineFault("keyboard command with interrupts enabled");
    commands_.push_back(port_a_);
    version_asked_ = port_a_ == kVersionCommand;
    // A new command cancels a reply still due and starts the handshake sequence from its first low
    // read.
    reply_reads_ = -1;
    handshake_reads_ = 0;
  }
}

bool KeyboardInterface8255::read_handshake() {
  if (handshake_reads_ < 0 || handshake_ == "low") return false;
  int n = handshake_reads_++;
  if (n < kHandshakeLowReads) return false;
  // With "ok", reads 0 to 2 are low, 3 to 7 high and all later ones low; "high" stays up from read
  // 3 on.
  return handshake_ == "high" || n < kHandshakeLowReads + kHandshakeHighReads;
}

KeyboardController8042::KeyboardController8042(const Pic& pic, std::optional<uint16_t> date, bool busy)
    : pic_(pic), date_(date), busy_(busy) {}

uint8_t KeyboardController8042::in(uint16_t port) {
  if (port == 0x64) {
    uint8_t status = output_.empty() ? 0x00 : 0x01;
    // Only status reads count down taking_, so bit 1 is set for the first two after a command,
    // unless busy_ holds it set for good.
    if (busy_ || taking_ > 0) status |= 0x02;
    if (taking_ > 0) --taking_;
    return status;
  }
  if (output_.empty()) return 0;
  uint8_t b = output_.front();
  output_.pop_front();
  return b;
}

void KeyboardController8042::out(uint16_t port, uint8_t value) {
  if (port == 0x60) throw MachineFault("the 8042 takes no data byte here");
  if (value != kDateCommand) throw MachineFault("8042 command other than 08h");
  if (!(pic_.mask() & 0x02)) throw MachineFault("8042 command 08h with IRQ 1 unmasked");
  taking_ = kTakingReads;
  // The low byte goes first: 1234h is read as 34h, then 12h.
  if (date_) output_ = {uint8_t(*date_), uint8_t(*date_ >> 8)};
}

std::function<bool()> install_keyboard_hardware(Machine& m) {
  const Description& d = m.description();
  if (d.model() == 5 || d.model() == 6) {
    m.add_device(std::make_unique<KeyboardController8042>(m.pic(), d.keyboard_date, d.keyboard_busy));
    return nullptr;
  }
  auto ppi = std::make_unique<KeyboardInterface8255>(
      d.keyboard_rom, d.handshake, [&m] { return (m.reg(Reg::FLAGS) & Machine::kInterrupt) != 0; });
  // The pointer is taken before the machine receives ownership. The returned function uses it, so
  // it must not be called once the device is gone.
  KeyboardInterface8255* shared = ppi.get();
  m.add_device(std::move(ppi));
  return [shared] { return shared->read_handshake(); };
}

}  // namespace cfgsim
