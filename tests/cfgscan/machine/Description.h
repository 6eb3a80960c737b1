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
//   type-ahead "KEYS"        keys typed before the program waits for them
//   keys "KEYS"              keys typed while the program waits, one each time
//   keys auto                answer every wait with Return
#pragma once

#include <cstdint>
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
