// SPDX-License-Identifier: MIT
// What a simulated machine holds, as a test describes it.
//
// A description is a few lines of text, one setting a line, '#' starting a
// comment. Segments, ID bytes, ROM types and header bytes are hexadecimal
// (no suffix); sizes in KB, sockets and counts are decimal. Texts are quoted
// and take the escapes \r \n \t \e \\ \" and \xHH.
//
//   model N                  machine of model_code N (0 to 6): its ID byte
//   id HH                    the machine ID byte itself
//   signature HHHH           the word at FDFDh:000Ch (default 2D2D)
//   bios-date "MM/DD/YY"     8 bytes at F000h:FFF5h
//   video-mode N             BIOS video mode before the program starts (3)
//   psp SEG                  where DOS puts the program's PSP (1000)
//   env SEG                  its environment block (0FF0)
//   speed N                  instructions per timer tick (by model)
//   max-instructions N       the run fails after this many
//   option-rom SEG zarn "NAME" [length=N]   option ROM with the maker's mark
//   option-rom SEG other                    option ROM of another maker
//   rom SOCKET size=KB [chips=A,B,C] [chip=KB] [type=HH] [boot=N]
//       [name="LONG"] [short="SHORT"] [parts=N] [part=N] [word13=HHHH]
//       [seed=N] [header.OFF=HH ...]
//       an application ROM whose header chip sits in SOCKET; chips= lists
//       the sockets of its other chips for window quarters 0, 1, 2 ("-" for
//       none), and the header gets their word sums
//   chip SOCKET size=KB [seed=N]            a chip without a ROM header
//   slot-bios on|off [sockets=N] [slots=N]  the BIOS ROM slot service
//       (INT 15h AH = E4h; on by default for model 5 and 6)
//   coprocessor              a coprocessor is fitted (none by default)
//   memory N                 INT 12h: KB of conventional memory (640)
//   extended KB [free=KB]    the maker's E441h total; INT 15h 88h free (0)
//   bios-ems KB              the maker's E440h
//   ems-driver 3.2|4.0 pages=N free=N [backfill=N] [fail=42|46|5800]
//                            an EMS driver on INT 67h; backfill pages lie
//                            below A000h; fail= makes that call fail
//   ems-board pages=N [register=HH]   the EMS board on port 258h (pages 80h up)
//   keyboard-rom HH|silent [handshake=ok|low|high]   model 0 microcontroller
//   keyboard-date HHHH|silent|busy                    the 8042's firmware date
//   cartridge "DATE" [offset=HHHH] [text="25 CHARACTERS"]   a marker in the
//                            video cartridge ROM at C000h (several allowed)
//   color-map N              the maker's E421h: DL = N
//   hard-disk C/H/S          INT 13h 08h: cylinders, heads, sectors a track
//   drive-config N           the maker's AH = 48h: DL = N
//   hd-type N                the maker's E44Ah: CX = N
//   portable-floppy N|none   the maker's E443h: DL = N, or AH = 02h
//   pouch-tape               the maker's E444h answers
//   port HHH=HH ...          configuration ports 379, 37A, 6F8, 322, 461,
//                            831 (read) and latches 407, 423, 424, 425, 427
//   equipment HH             BIOS equipment byte (21)
//   com-ports HHHH,...       the BIOS serial port table (3F8)
//   uart [mcr=HH] [lcr=HH] [ier=HH] [divisor=HHHH] [stuck]   the 8250 at 3F8h
//   modem SPEED "CHECKSUM"   a modem answering ATI with SPEED, ATI1 with
//                            CHECKSUM, everything else with OK
//   modem-reply CMD "TEXT"|none [delay=TICKS]   what the modem sends for
//                            one command (TEXT as sent: "\r\n" and all)
//   type-ahead "KEYS"        keys typed before the program waits for them
//   keys "KEYS"              keys typed while the program waits, one each time
//   keys auto                answer every wait with Return
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cfgsim {

struct OptionRomDefinition {
  uint16_t segment = 0;
  bool maker_mark = false;
  std::string name;
  std::optional<int> length_byte;  // default: name length + 1
};

struct RomDefinition {
  int socket = 0;                  // the chip that holds the header
  int size_kb = 32;                // header byte 07h: the whole ROM
  std::optional<int> chip_kb;      // default: size over the number of chips
  std::vector<int> other_chips;    // sockets for quarters 0, 1, 2; -1 = none
  bool has_header = true;          // false: a bare chip
  uint8_t type = 0x47;
  uint8_t bootable = 0;
  std::optional<std::string> long_name, short_name;
  uint8_t parts = 0, part = 0;     // header bytes FCh and FDh
  uint16_t word13 = 0;
  unsigned seed = 0;               // chip contents; 0 = from the socket
  std::vector<std::pair<int, uint8_t>> header_bytes;  // set last
};

struct SlotBiosSettings {
  std::optional<bool> present;     // default: model 5 and 6
  int sockets = 8;
  int slots = 8;
};

struct KeyGroup {
  std::string keys;
  bool ahead = false;              // typed before the program waits
};

struct EmsDriverSettings {
  bool present = false;
  uint8_t version = 0x40;
  uint16_t pages = 0, free = 0;
  int backfill = 0;
  std::optional<uint16_t> failing;   // 0042h, 0046h or 5800h
};

struct ModemReply {
  std::string command;               // without the CR
  std::optional<std::string> text;   // none: silence
  uint32_t delay = 1;                // ticks
};

struct Description {
  uint8_t id_byte = 0x00;
  uint16_t signature = 0x2D2D;
  std::string bios_date = "09/14/88";
  uint8_t video_mode = 3;
  uint16_t psp = 0x1000;
  uint16_t env = 0x0FF0;
  uint32_t instructions_per_tick = 0;   // 0: by model
  uint64_t max_instructions = 400'000'000;
  std::vector<OptionRomDefinition> option_roms;
  std::vector<RomDefinition> roms;
  SlotBiosSettings slot_bios;
  std::vector<KeyGroup> keys;
  bool auto_return = false;

  bool coprocessor = false;
  uint16_t memory_kb = 640;
  std::optional<uint16_t> extended_kb;
  uint16_t extended_free_kb = 0;
  std::optional<uint16_t> bios_ems_kb;
  EmsDriverSettings ems_driver;
  int ems_board_pages = -1;         // -1: no board
  uint8_t ems_register = 0;
  std::optional<uint8_t> keyboard_rom = 0x02;    // nullopt: never answers
  std::string handshake = "ok";                  // ok, low, high
  std::optional<uint16_t> keyboard_date;         // nullopt: never answers
  bool keyboard_busy = false;
  struct Cartridge {
    std::string date;
    uint16_t offset = 0x0100;
    std::string text = "Zarn Systems Corporation ";
  };
  std::vector<Cartridge> cartridges;
  std::optional<uint8_t> color_map;
  std::optional<std::array<int, 3>> hard_disk;   // cylinders, heads, sectors
  std::optional<uint8_t> drive_config;
  std::optional<uint16_t> hd_type;
  std::optional<int> portable_floppy;            // -1: none (AH = 02h)
  bool pouch_tape = false;
  std::map<uint16_t, uint8_t> ports;             // as set; defaults by model
  uint8_t equipment = 0x21;
  std::vector<uint16_t> com_ports = {0x3F8};
  uint8_t uart_mcr = 0x08, uart_lcr = 0x03, uart_ier = 0x00;
  uint16_t uart_divisor = 0x000C;
  bool uart_stuck = false;
  bool modem = false;
  std::vector<ModemReply> modem_replies;          // later ones win

  // A configuration port's value before the program runs.
  uint8_t port(uint16_t number) const;

  // model_code that the program derives from the ID byte, or -1 if refused.
  int model() const;
  bool slot_bios_present() const;
  uint32_t ticks_rate() const;
};

// The ID byte of each model_code.
uint8_t id_of_model(int model);

// Parses a description; throws std::runtime_error naming the line.
Description parse_description(const std::string& text);

}  // namespace cfgsim
