// SPDX-License-Identifier: MIT
// A simulated PC of the maker's portable family, on the Unicorn CPU
// emulator, for running cfgscan in tests.
//
// How it runs code (Unicorn 2.0.1 in 16-bit mode keeps IP wrong while any
// code hook or instruction count is active, so neither is used):
// - A block hook counts instructions (each block decoded as 8086 code, so a
//   later processor's instruction fails the run) and stops the CPU when the
//   next timer tick is due, or when a pending interrupt can be taken.
// - Every interrupt vector starts out pointing at a ROM stub "INT n; IRET".
//   An INT raised from a stub runs the C++ service for n; any other INT is
//   delivered as the CPU would (FLAGS, CS, IP pushed, IF and TF cleared, the
//   vector loaded), so programs can hook vectors and chain them.
// - The timer is real ROM code for INT 08h (tick count, INT 1Ch, EOI),
//   taken between runs when IF = 1, every ticks_rate() instructions.
// - A service that must wait (a key read with the buffer empty) rewinds to
//   its stub, enables interrupts and lets time jump to the next tick.
// - I/O ports go to device models; every access is logged.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Coprocessor.h"
#include "Description.h"
#include "Devices.h"
#include "Keyboard.h"
#include "Memory.h"
#include "RomSockets.h"
#include "Screen.h"

struct uc_struct;

namespace cfgsim {

enum class Reg { AX, BX, CX, DX, SI, DI, BP, SP, CS, DS, ES, SS, IP, FLAGS };

struct PortAccess {
  bool write;
  uint16_t port;
  uint8_t value;
  bool from_rom;        // by the machine's own ROM code (the timer's EOI)
};

struct ServiceCall {
  uint8_t interrupt;
  uint16_t ax, bx, cx, dx, ds, es;
};

struct DosState {
  bool break_checking = true;
  std::string output;           // every byte written to standard output
  int pending_scan = -1;        // function 07h: scan code of an extended key
};

class Machine {
 public:
  static constexpr uint16_t kCarry = 0x0001, kZero = 0x0040, kTrap = 0x0100, kInterrupt = 0x0200;
  static constexpr uint16_t kRomSegment = 0xF000;
  static constexpr uint16_t kStubOffset = 0x8000;      // INT n; IRET at F000h:8000h + 4n
  static constexpr uint16_t kTimerOffset = 0x8400;     // the INT 08h handler

  explicit Machine(const Description& description);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Loads an MZ program as DOS does, with its PSP at the description's segment.
  void load(const std::vector<uint8_t>& exe);
  // Puts code into memory where the CPU may already have run other code.
  void write_code(uint32_t address, const std::vector<uint8_t>& code);
  // Runs until the program ends (true) or the run fails (false, failure()).
  bool run();
  // Runs one near procedure of the loaded program with the registers as
  // they are: a return address cs:return_offset is pushed, a HLT placed
  // there, and the run ends when the procedure returns to it (true).
  bool call_near(uint16_t cs, uint16_t offset, uint16_t return_offset);

  // What the run did.
  bool exited() const { return exited_; }
  int exit_code() const { return exit_code_; }
  const std::string& failure() const { return failure_; }
  const std::vector<std::string>& prompt_pages() const { return prompt_pages_; }
  const std::string& exit_screen() const { return exit_screen_; }
  const std::vector<PortAccess>& port_log() const { return port_log_; }
  const std::vector<ServiceCall>& service_log() const { return service_log_; }
  uint64_t instructions() const { return instructions_; }
  uint32_t ticks() const { return ticks_; }
  uint32_t timer_chain_calls() const { return timer_chain_calls_; }
  uint32_t vector(uint8_t n) const;             // segment << 16 | offset

  const Description& description() const { return description_; }
  Memory& memory() { return memory_; }
  const Memory& memory() const { return memory_; }
  Screen& screen() { return screen_; }
  Keyboard& keyboard() { return keyboard_; }
  const Keyboard& keyboard() const { return keyboard_; }
  RomSockets& rom_sockets() { return *rom_sockets_; }
  Pic& pic() { return pic_; }
  const Pic& pic() const { return pic_; }
  // Control word stores that an absent coprocessor did not make.
  int coprocessor_stores_undone() const { return no_coprocessor_ ? no_coprocessor_->stores_undone() : 0; }
  DosState& dos() { return dos_; }
  const DosState& dos() const { return dos_; }

  // For services and devices.
  uint16_t reg(Reg r) const;
  void set_reg(Reg r, uint16_t value);
  uint8_t al() const { return uint8_t(reg(Reg::AX)); }
  uint8_t ah() const { return uint8_t(reg(Reg::AX) >> 8); }
  void set_al(uint8_t v) { set_reg(Reg::AX, uint16_t((reg(Reg::AX) & 0xFF00) | v)); }
  void set_ah(uint8_t v) { set_reg(Reg::AX, uint16_t((reg(Reg::AX) & 0x00FF) | v << 8)); }
  // A flag in the FLAGS that the service returns with (the IRET frame).
  void set_return_flag(uint16_t flag, bool on);
  // The service cannot finish yet: let time pass, then run it again.
  void wait_and_repeat();
  // A service that waits for the user: keeps the screen the program shows.
  void record_prompt_page();
  void exit_program(int code);

  using Service = std::function<void()>;
  // A service for one AX value of an interrupt, for one AH value, or for
  // all of them; the most specific one runs.
  void add_service(uint8_t interrupt, uint8_t ah, uint8_t al, std::string name, Service service);
  void add_service(uint8_t interrupt, uint8_t ah, std::string name, Service service);
  void add_service(uint8_t interrupt, std::string name, Service service);
  void add_device(PortDevice& device);
  void add_device(std::unique_ptr<PortDevice> device);
  // The device on a port, or nullptr.
  PortDevice* device_at(uint16_t port) const;
  // Keeps a part alive as long as the machine.
  void keep(std::shared_ptr<void> part) { kept_.push_back(std::move(part)); }
  // A region whose frames can show other memory; the program may write a
  // frame only while it shows writable memory.
  BankedRegion& add_banked_region(uint32_t base, uint32_t frame_size, int frames);

  uint32_t stub_address(uint8_t interrupt) const { return linear(kRomSegment, uint16_t(kStubOffset + 4 * interrupt)); }
  uint32_t now_tick() const { return ticks_; }

 private:
  struct Services {
    std::string name;
    std::map<uint16_t, std::pair<std::string, Service>> by_ax;
    std::map<uint8_t, std::pair<std::string, Service>> by_ah;
    Service any;
  };

  static void on_block(uc_struct* uc, uint64_t address, uint32_t size, void* self);
  static void on_interrupt(uc_struct* uc, uint32_t number, void* self);
  static uint32_t on_in(uc_struct* uc, uint32_t port, int size, void* self);
  static void on_out(uc_struct* uc, uint32_t port, int size, uint32_t value, void* self);
  static void on_write(uc_struct* uc, int type, uint64_t address, int size, int64_t value, void* self);
  static void on_program_write(uc_struct* uc, int type, uint64_t address, int size, int64_t value, void* self);
  static void on_program_read(uc_struct* uc, int type, uint64_t address, int size, int64_t value, void* self);

  void block(uint64_t address, uint32_t size);
  void interrupt(uint8_t number);
  void run_service(uint8_t number);
  uint8_t port_in(uint16_t port);
  void port_out(uint16_t port, uint8_t value);
  bool run_until_done();
  void deliver(uint8_t vector);
  void push(uint16_t value);
  void stop();
  void fail(const std::string& why);
  template <typename F> void guarded(F&& f);

  struct CloseEngine {
    void operator()(uc_struct* uc) const;
  };

  Description description_;
  Memory memory_;
  std::unique_ptr<uc_struct, CloseEngine> engine_;
  uc_struct* uc_ = nullptr;       // engine_, for the calls
  Screen screen_;
  Keyboard keyboard_;
  Pic pic_;
  std::vector<std::unique_ptr<BankedRegion>> banked_;
  std::unique_ptr<RomSockets> rom_sockets_;
  std::unique_ptr<AbsentCoprocessor> no_coprocessor_;
  std::vector<std::unique_ptr<PortDevice>> owned_devices_;
  std::vector<std::shared_ptr<void>> kept_;
  std::map<uint16_t, PortDevice*> ports_;
  std::map<uint8_t, Services> services_;
  DosState dos_;

  uint64_t instructions_ = 0;
  uint64_t next_tick_ = 0;
  uint32_t ticks_ = 0;
  uint32_t timer_chain_calls_ = 0;
  bool stop_requested_ = false;
  bool idle_ = false;
  bool exited_ = false;
  int exit_code_ = -1;
  uint32_t return_trap_ = 0;     // linear address just after the HLT of call_near
  bool returned_ = false;
  std::string failure_;
  std::vector<std::string> prompt_pages_;
  std::string exit_screen_;
  std::vector<PortAccess> port_log_;
  std::vector<ServiceCall> service_log_;
};

// The services of each part of the machine, installed by the constructor.
void install_bios(Machine& machine);        // system ROM, vectors, INT 10h, 16h, 1Ch
void install_dos(Machine& machine);         // INT 21h
void install_maker_bios(Machine& machine);  // INT 15h: the maker's services
void install_maker_devices(Machine& machine);  // INT 15h drive, memory and colour services
void install_disk_and_memory(Machine& machine);  // INT 12h, 13h, 15h 88h, the cartridge ROM
void install_ems(Machine& machine);         // the EMS driver and the EMS board
// 8255 and microcontroller, or 8042; returns the handshake line, if any.
std::function<bool()> install_keyboard_hardware(Machine& machine);
// 379h, 37Ah, 6F8h, 322h, the disk ports and the latches.
void install_config_ports(Machine& machine, std::function<bool()> handshake);
void install_serial(Machine& machine);      // INT 14h, the 8250 at 3F8h and the modem
// Loads an MZ program the way DOS does.
void load_mz(Machine& machine, const std::vector<uint8_t>& exe);

}  // namespace cfgsim
