// SPDX-License-Identifier: MIT
#include "Machine.h"

#include <unicorn/unicorn.h>

#include <cstdio>

#include "Decode8086.h"

namespace cfgsim {
namespace {

// Runs a simulated PC in bursts of emulated code. run_until_done moves the tick clock on, takes a
// pending interrupt, starts the engine and then works out why it stopped. While the engine runs,
// its hooks call back into the Machine, which counts instructions, answers ports and ROM stub
// interrupts and refuses writes to ROM. Errors travel as exceptions as far as guarded, which
// stores the first one in failure_ and stops the CPU. The constructor must finish wiring hooks,
// devices and services before load, and load comes before run or call_near.
std::string hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*Xh", digits, value);
  return text;
}

// Turns an engine error code into an exception. Code reached from a hook must call it inside
// guarded, because an exception must not unwind through Unicorn's C frames.
void check(uc_err e, const char* what) {
  if (e != UC_ERR_OK) throw MachineFault(std::string(what) + ": " + uc_strerror(e));
}

int uc_register(Reg r) {
  switch (r) {
    case Reg::AX: return UC_X86_REG_AX;
    case Reg::BX: return UC_X86_REG_BX;
    case Reg::CX: return UC_X86_REG_CX;
    case Reg::DX: return UC_X86_REG_DX;
    case Reg::SI: return UC_X86_REG_SI;
    case Reg::DI: return UC_X86_REG_DI;
    case Reg::BP: return UC_X86_REG_BP;
    case Reg::SP: return UC_X86_REG_SP;
    case Reg::CS: return UC_X86_REG_CS;
    case Reg::DS: return UC_X86_REG_DS;
    case Reg::ES: return UC_X86_REG_ES;
    case Reg::SS: return UC_X86_REG_SS;
    case Reg::IP: return UC_X86_REG_IP;
    // This register is 32 bits wide, unlike the others here, so set_reg has to keep its upper
    // half.
    case Reg::FLAGS: return UC_X86_REG_EFLAGS;
  }
  return UC_X86_REG_INVALID;
}

// Writes from here up are checked: banked regions may show ROM, and from
// the first option ROM up everything is ROM.
constexpr uint32_t kCheckedWritesStart = 0x80000, kUpperRomStart = 0xC0000, kUpperRomEnd = 0x100000;

}  // namespace

// The engine and the C++ services work on the same bytes, because memory_ is mapped by pointer and
// not copied. The ROM sockets must exist before the install functions run, since
// install_maker_bios takes a reference to them.
Machine::Machine(const Description& description)
    : description_(description), screen_(memory_), keyboard_(description.keys, description.auto_return) {
  check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "uc_open");
  // Ownership is taken at once, so a failing check further down still closes the engine. engine_
  // is declared after memory_ and so is destroyed first, while the mapped bytes still exist.
  engine_.reset(uc_);
  check(uc_mem_map_ptr(uc_, 0, kAddressSpace, UC_PROT_ALL, memory_.data()), "uc_mem_map_ptr");
  uc_hook hook;
  // A begin of 1 above an end of 0 is Unicorn's way of asking for the whole address range.
  check(uc_hook_add(uc_, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(&on_block), this, 1, 0), "block hook");
  check(uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&on_interrupt), this, 1, 0), "interrupt hook");
  check(uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&on_in), this, 1, 0, UC_X86_INS_IN), "IN hook");
  check(uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&on_out), this, 1, 0, UC_X86_INS_OUT), "OUT hook");
  // The end of a hook range is inclusive, hence the - 1: the last address checked is FFFFFh.
  check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&on_write), this,
                    kCheckedWritesStart, kUpperRomEnd - 1), "write hook");

  rom_sockets_ = std::make_unique<RomSockets>(
      add_banked_region(RomSockets::kWindowBase, RomSockets::kQuarterSize, RomSockets::kQuarters));
  add_device(pic_);
  add_device(*rom_sockets_);
  insert_rom_chips(description_.roms, *rom_sockets_);

  install_bios(*this);
  install_dos(*this);
  install_maker_bios(*this);
  install_maker_devices(*this);
  install_disk_and_memory(*this);
  install_ems(*this);
  // The keyboard hardware is installed first, as the argument, because the configuration ports
  // need the handshake line it returns.
  install_config_ports(*this, install_keyboard_hardware(*this));
  install_serial(*this);
  // This counts calls that reach the ROM stub, so a program that hooks INT 1Ch without chaining to
  // the old vector leaves the count unchanged.
  add_service(0x1C, "BIOS user timer tick", [this] { ++timer_chain_calls_; });
  next_tick_ = description_.ticks_rate();
}

void Machine::CloseEngine::operator()(uc_struct* uc) const { uc_close(uc); }

void Machine::load(const std::vector<uint8_t>& exe) {
  load_mz(*this, exe);
  if (description_.coprocessor) return;
  // The program's own memory: the PSP and 64 KB above it.
  no_coprocessor_ = std::make_unique<AbsentCoprocessor>(memory_);
  // The end is inclusive. With the PSP at segment 1000h the hooks cover 10000h to 20FFFh.
  // no_coprocessor_ is set before they are added because both hooks use it without a null test.
  uint32_t begin = linear(description_.psp, 0), end = begin + 0x10FFF;
  uc_hook hook;
  check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&on_program_write), this, begin, end),
        "program write hook");
  check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_READ, reinterpret_cast<void*>(&on_program_read), this, begin, end),
        "program read hook");
}

// Unicorn keeps translated blocks and does not notice a write made from C++, so the old
// translation of this range has to be dropped or the CPU could run the former code.
void Machine::write_code(uint32_t address, const std::vector<uint8_t>& code) {
  memory_.write(address, code.data(), code.size());
  check(uc_ctl_remove_cache(uc_, address, address + code.size()), "uc_ctl_remove_cache");
}

// The value starts at zero because the engine may fill in just the low 16 bits for a 16-bit
// register.
uint16_t Machine::reg(Reg r) const {
  uint32_t value = 0;
  check(uc_reg_read(uc_, uc_register(r), &value), "uc_reg_read");
  return uint16_t(value);
}

void Machine::set_reg(Reg r, uint16_t value) {
  uint32_t v = value;
  if (r == Reg::FLAGS) {
    uint32_t old = 0;
    check(uc_reg_read(uc_, UC_X86_REG_EFLAGS, &old), "uc_reg_read");
    v = (old & 0xFFFF0000u) | value;
  }
  check(uc_reg_write(uc_, uc_register(r), &v), "uc_reg_write");
}

uint32_t Machine::vector(uint8_t n) const {
  return uint32_t(memory_.word(4u * n + 2)) << 16 | memory_.word(4u * n);
}

// The key joins both halves, so AH = E4h with AL = 21h is stored under E421h. Registering the same
// key again replaces the earlier service.
void Machine::add_service(uint8_t interrupt, uint8_t ah, uint8_t al, std::string name, Service service) {
  services_[interrupt].by_ax[uint16_t(ah << 8 | al)] = {std::move(name), std::move(service)};
}

void Machine::add_service(uint8_t interrupt, uint8_t ah, std::string name, Service service) {
  services_[interrupt].by_ah[ah] = {std::move(name), std::move(service)};
}

void Machine::add_service(uint8_t interrupt, std::string name, Service service) {
  services_[interrupt].name = std::move(name);
  services_[interrupt].any = std::move(service);
}

// Stores a plain pointer, so the device must live as long as the machine. A port that is already
// taken is an error, not an override.
void Machine::add_device(PortDevice& device) {
  for (uint16_t port : device.ports()) {
    if (ports_.count(port)) throw MachineFault("two devices on port " + hex(port, 3));
    ports_[port] = &device;
  }
}

// Moving the unique_ptr leaves the device at the same address, so the pointers just stored in
// ports_ stay good.
void Machine::add_device(std::unique_ptr<PortDevice> device) {
  add_device(*device);
  owned_devices_.push_back(std::move(device));
}

PortDevice* Machine::device_at(uint16_t port) const {
  auto f = ports_.find(port);
  return f == ports_.end() ? nullptr : f->second;
}

// The write hook covers 80000h to FFFFFh, so a region outside that range would escape the check in
// on_write. Regions are held by pointer so that the returned reference survives growth of banked_.
BankedRegion& Machine::add_banked_region(uint32_t base, uint32_t frame_size, int frames) {
  if (base < kCheckedWritesStart || base + frame_size * uint32_t(frames) > kUpperRomEnd)
    throw MachineFault("a banked region lies between 80000h and FFFFFh");
  banked_.push_back(std::make_unique<BankedRegion>(
      memory_, base, frame_size, frames,
      [this](uint32_t begin, uint32_t end) { check(uc_ctl_remove_cache(uc_, begin, end), "uc_ctl_remove_cache"); }));
  return *banked_.back();
}

// At a stub the stack holds IP at SP, CS at SP + 2 and FLAGS at SP + 4. The saved copy is changed
// because IRET would overwrite the live register. The offset wraps at 64 KB: SP = FFFEh gives
// 0002h.
void Machine::set_return_flag(uint16_t flag, bool on) {
  uint32_t frame = linear(reg(Reg::SS), uint16_t(reg(Reg::SP) + 4));
  uint16_t flags = memory_.word(frame);
  memory_.set_word(frame, on ? uint16_t(flags | flag) : uint16_t(flags & ~flag));
}

// IP already stands behind the two-byte INT of the stub. For INT 16h it goes from 805Ah back to
// 8058h, so the same service is called again. The interrupt flag is set in the live register, and
// the caller's own flags come back with the IRET.
void Machine::wait_and_repeat() {
  set_reg(Reg::IP, uint16_t(reg(Reg::IP) - 2));
  set_reg(Reg::FLAGS, uint16_t(reg(Reg::FLAGS) | kInterrupt));
  idle_ = true;
  stop();
}

// A waiting service is run again after a tick, so a page is kept just when the screen reports a
// change; otherwise one prompt would be stored many times.
void Machine::record_prompt_page() {
  if (screen_.take_changed()) prompt_pages_.push_back(screen_.text());
}

void Machine::exit_program(int code) {
  exited_ = true;
  exit_code_ = code;
  stop();
}

// The flag lets run_until_done tell a requested stop from a HLT, since the engine returns
// UC_ERR_OK for both.
void Machine::stop() {
  stop_requested_ = true;
  uc_emu_stop(uc_);
}

// The first failure is kept, as later ones are often its consequences. The message takes CS:IP as
// it stands at the time of the call.
void Machine::fail(const std::string& why) {
  if (failure_.empty()) failure_ = why + " (CS:IP " + hex(reg(Reg::CS), 4) + ":" + hex(reg(Reg::IP), 4) + ")";
  stop();
}

template <typename F>
void Machine::guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    fail(e.what());
  }
}

void Machine::push(uint16_t value) {
  uint16_t sp = uint16_t(reg(Reg::SP) - 2);
  set_reg(Reg::SP, sp);
  memory_.set_word(linear(reg(Reg::SS), sp), value);
}

// FLAGS is read before IF and TF are cleared, so the handler's IRET gives the interrupted code its
// own flags back. Vector 08h, for example, takes its offset from address 20h and its segment from
// 22h.
void Machine::deliver(uint8_t vector) {
  uint16_t flags = reg(Reg::FLAGS);
  push(flags);
  push(reg(Reg::CS));
  push(reg(Reg::IP));
  set_reg(Reg::FLAGS, uint16_t(flags & ~(kInterrupt | kTrap)));
  set_reg(Reg::CS, memory_.word(4u * vector + 2));
  set_reg(Reg::IP, memory_.word(4u * vector));
}

// The last screen is kept even when the run fails, which helps to see how far the program got.
bool Machine::run() {
  bool ended = run_until_done();
  exit_screen_ = screen_.text();
  return ended && exited_;
}

// An error during the setup lands in failure_, and run_until_done then returns false without
// starting the CPU.
bool Machine::call_near(uint16_t cs, uint16_t offset, uint16_t return_offset) {
  guarded([&] {
    memory_.set_byte(linear(cs, return_offset), 0xF4);
    push(return_offset);
    set_reg(Reg::CS, cs);
    set_reg(Reg::IP, offset);
  });
  // After a HLT the CPU stands one byte further on, so a return offset of 0100h gives a trap at
  // cs:0101h. The address sets this HLT apart from one in the program itself.
  return_trap_ = linear(cs, uint16_t(return_offset + 1));
  returned_ = false;
  bool ended = run_until_done();
  return_trap_ = 0;
  return ended && returned_;
}

// Each pass handles time first, then interrupts, then the instruction limit, and starts the CPU
// last. The tick rate must be above zero, or the tick loop would not end.
bool Machine::run_until_done() {
  const uint32_t rate = description_.ticks_rate();
  while (!exited_ && !returned_ && failure_.empty()) {
    if (idle_) {
      idle_ = false;
      // Idle time is skipped by moving the counter: at 1200 instructions with the next tick at
      // 5000 it becomes 5000. Waiting therefore uses up max_instructions too, so a program waiting
      // for a key that does not come still ends.
      if (instructions_ < next_tick_) instructions_ = next_tick_;
    }
    while (instructions_ >= next_tick_) {
      next_tick_ += rate;
      ++ticks_;
      pic_.raise(0);
      keyboard_.tick(ticks_);
    }
    guarded([&] {
      if ((reg(Reg::FLAGS) & kInterrupt) && pic_.deliverable() >= 0) deliver(pic_.acknowledge());
    });
    if (!failure_.empty()) break;
    if (instructions_ > description_.max_instructions) {
      fail("the program ran for more than " + std::to_string(description_.max_instructions) + " instructions");
      break;
    }
    // Cleared right before the start, so that a stop left over from the previous pass is not taken
    // for one from this run.
    stop_requested_ = false;
    uc_err e = uc_emu_start(uc_, linear(reg(Reg::CS), reg(Reg::IP)), UINT64_MAX, 0, 0);
    if (e != UC_ERR_OK) {
      fail(std::string("CPU: ") + uc_strerror(e));
      break;
    }
    if (stop_requested_) continue;
    uint32_t at = linear(reg(Reg::CS), reg(Reg::IP));
    if (at == return_trap_) {
      returned_ = true;
    } else if (at > 0 && memory_.byte(at - 1) == 0xF4) {   // HLT: wait for the next interrupt
      // With interrupts disabled no timer tick could wake the CPU, so this is a failure and not a
      // wait.
      if (!(reg(Reg::FLAGS) & kInterrupt)) fail("HLT with interrupts disabled");
      idle_ = true;
    } else {
      fail("the CPU stopped by itself");
    }
  }
  return failure_.empty();
}

void Machine::on_block(uc_struct*, uint64_t address, uint32_t size, void* self) {
  auto* m = static_cast<Machine*>(self);
  m->guarded([&] { m->block(address, size); });
}

// Counts a whole block at once, so the counter can pass the tick: at 4998 with a tick due at 5000,
// a block of 6 gives 5004.
void Machine::block(uint64_t address, uint32_t size) {
  const uint8_t* code = memory_.data() + address;
  bool stores_control_word = false;
  for (uint32_t at = 0; at < size;) {
    Decoded d = decode_8086(code + at, size - at);
    if (!d.valid) throw MachineFault(d.problem + " at linear address " + hex(uint32_t(address + at), 5));
    // The namespace is spelled out because the local variable of the same name hides the function.
    stores_control_word |= cfgsim::stores_control_word(code + at, size - at);
    at += uint32_t(d.length);
    ++instructions_;
  }
  if (no_coprocessor_) no_coprocessor_->block(stores_control_word);
  if (instructions_ >= next_tick_ || instructions_ > description_.max_instructions) {
    stop();
  } else if (pic_.deliverable() >= 0 && (reg(Reg::FLAGS) & kInterrupt)) {
    stop();
  }
}

void Machine::on_interrupt(uc_struct*, uint32_t number, void* self) {
  auto* m = static_cast<Machine*>(self);
  m->guarded([&] {
    if (number > 0xFF) throw MachineFault("CPU exception " + std::to_string(number));
    m->interrupt(uint8_t(number));
  });
}

// CS:IP stands behind the instruction that raised the interrupt. The stub for INT 21h lies at
// F8084h, so arriving with F8086h means the C++ service is wanted. If CD n does not precede CS:IP,
// the number is treated as a CPU exception, such as a divide error.
void Machine::interrupt(uint8_t number) {
  uint32_t at = linear(reg(Reg::CS), reg(Reg::IP));
  if (at - 2 == stub_address(number)) {
    run_service(number);
  } else if (at >= 2 && memory_.byte(at - 2) == 0xCD && memory_.byte(at - 1) == number) {
    deliver(number);
  } else {
    throw MachineFault("CPU exception " + std::to_string(number));
  }
}

void Machine::run_service(uint8_t number) {
  // Logged before the lookup, so a call that is not modelled still shows up in the log.
  service_log_.push_back({number, reg(Reg::AX), reg(Reg::BX), reg(Reg::CX), reg(Reg::DX), reg(Reg::DS), reg(Reg::ES)});
  auto found = services_.find(number);
  if (found == services_.end()) throw MachineFault("INT " + hex(number, 2) + " is not modelled");
  Services& s = found->second;
  uint16_t ax = reg(Reg::AX);
  if (auto f = s.by_ax.find(ax); f != s.by_ax.end()) {
    f->second.second();
  } else if (auto g = s.by_ah.find(ah()); g != s.by_ah.end()) {
    g->second.second();
  } else if (s.any) {
    s.any();
  } else {
    // Tells whether some service is registered by AX under this AH, here between E400h and E4FFh
    // for AH = E4h. If so, the message names the full AX value, otherwise just AH.
    bool by_al = s.by_ax.lower_bound(uint16_t(ax & 0xFF00)) != s.by_ax.upper_bound(uint16_t(ax | 0x00FF));
    throw MachineFault("INT " + hex(number, 2) + " function " + (by_al ? hex(ax, 4) : hex(ah(), 2)) + " is not modelled");
  }
}

uint32_t Machine::on_in(uc_struct*, uint32_t port, int size, void* self) {
  auto* m = static_cast<Machine*>(self);
  uint32_t value = 0;
  m->guarded([&] {
    value = m->port_in(uint16_t(port));
    // A word access is two byte accesses, low byte first. If a port faults, the value gathered so
    // far is returned and the run stops.
    if (size == 2) value |= uint32_t(m->port_in(uint16_t(port + 1))) << 8;
  });
  return value;
}

void Machine::on_out(uc_struct*, uint32_t port, int size, uint32_t value, void* self) {
  auto* m = static_cast<Machine*>(self);
  m->guarded([&] {
    m->port_out(uint16_t(port), uint8_t(value));
    if (size == 2) m->port_out(uint16_t(port + 1), uint8_t(value >> 8));
  });
}

uint8_t Machine::port_in(uint16_t port) {
  auto found = ports_.find(port);
  if (found == ports_.end()) throw MachineFault("IN from port " + hex(port, 3) + ", which is not modelled");
  uint8_t value = found->second->in(port);
  port_log_.push_back({false, port, value, reg(Reg::CS) == kRomSegment});
  return value;
}

void Machine::port_out(uint16_t port, uint8_t value) {
  auto found = ports_.find(port);
  if (found == ports_.end())
    throw MachineFault("OUT " + hex(value, 2) + " to port " + hex(port, 3) + ", which is not modelled");
  // Logged before the device acts, so the access is on record even if the device throws.
  port_log_.push_back({true, port, value, reg(Reg::CS) == kRomSegment});
  found->second->out(port, value);
}

void Machine::on_write(uc_struct*, int, uint64_t address, int, int64_t, void* self) {
  auto* m = static_cast<Machine*>(self);
  m->guarded([&] {
    uint32_t a = uint32_t(address);
    // Regions are searched before the general ROM test, because a frame above C0000h may be
    // showing writable memory. An address such as B8000h outside the regions passes both tests.
    for (const auto& region : m->banked_)
      if (region->contains(a)) {
        if (region->writable(a)) return;
        throw MachineFault("write to ROM at linear address " + hex(a, 5));
      }
    if (a >= kUpperRomStart) throw MachineFault("write to ROM at linear address " + hex(a, 5));
  });
}

void Machine::on_program_write(uc_struct* uc, int, uint64_t address, int size, int64_t value, void* self) {
  auto* m = static_cast<Machine*>(self);
  // Leaves early for ordinary writes, which spares them the register read.
  if (!m->no_coprocessor_->armed()) return;
  m->guarded([&] {
    uint32_t control_word = 0;
    check(uc_reg_read(uc, UC_X86_REG_FPCW, &control_word), "uc_reg_read");
    m->no_coprocessor_->before_write(uint32_t(address), size, uint16_t(value), uint16_t(control_word));
  });
}

void Machine::on_program_read(uc_struct*, int, uint64_t address, int size, int64_t, void* self) {
  auto* m = static_cast<Machine*>(self);
  m->guarded([&] { m->no_coprocessor_->before_read(uint32_t(address), size); });
}

}  // namespace cfgsim
