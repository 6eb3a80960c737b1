// SPDX-License-Identifier: MIT
#include "Description.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

namespace cfgsim {
namespace {

// Turns the text of a machine description into a Description and answers the questions whose
// defaults depend on the model. parse_description cuts each line into words with split, and
// parse_line picks the setting by the first word and reads numbers through range-checked helpers.
// Lines apply in order, so a later line for a single value replaces the earlier one, while ROMs,
// cartridges, keys and modem replies accumulate. A LineError from any helper ends the parse and
// gains its line number on the way out. The accessors at the end put an explicit setting before
// the model's default.
constexpr uint8_t kModelIds[] = {0x00, 0x03, 0x04, 0x08, 0x14, 0x34, 0x74};

// A type of its own lets parse_description catch a complaint about the text and add the line
// number; helpers throw it without knowing where they are.
class LineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Splits a line into words; a quoted text is one word, escapes resolved,
// and key="text" keeps its key.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    // A # outside quotes ends the line even in the middle of a word; inside quotes the inner loop
    // below takes it as an ordinary character.
    if (c == '#') break;
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (in_word) words.push_back(word), word.clear(), in_word = false;
      continue;
    }
    // Set before the quote is looked at, so "" still yields a word, an empty one.
    in_word = true;
    if (c != '"') { word += c; continue; }
    // Quoted characters join the word already begun, so name="A B" becomes the single word name=A
    // B. The loop ends on the closing quote, and the outer loop goes on with the character after
    // it.
    for (++i;; ++i) {
      if (i >= line.size()) throw LineError("unterminated text");
      c = line[i];
      if (c == '"') break;
      if (c != '\\') { word += c; continue; }
      if (++i >= line.size()) throw LineError("unterminated text");
      switch (line[i]) {
        case 'r': word += '\r'; break;
        case 'n': word += '\n'; break;
        case 't': word += '\t'; break;
        case 'e': word += '\x1b'; break;
        case '\\': word += '\\'; break;
        case '"': word += '"'; break;
        case 'x': {
          // Here i stands on the x and both digits must lie within the line. For \x41 the two
          // digits give the character 41h, and i moves on by two so that the loop's own step
          // passes the last digit.
          if (i + 2 >= line.size()) throw LineError("short \\x escape");
          word += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
          i += 2;
          break;
        }
        default: throw LineError(std::string("unknown escape \\") + line[i]);
      }
    }
  }
  // A word that runs up to the end of the line or to a # has no space after it to store it.
  if (in_word) words.push_back(word);
  return words;
}

// Converts the whole text or throws LineError; both limits are inclusive, and `what` names the
// value in the message.
long number(const std::string& text, int base, long low, long high, const char* what) {
  size_t used = 0;
  long value = 0;
  try {
    value = std::stol(text, &used, base);
  } catch (const std::exception&) {
    // A failed conversion, including one too large for a long, counts as nothing used, so the
    // length test below rejects it.
    used = 0;
  }
  // stol stops quietly at the first character it cannot use: "12k" in base 10 gives 12 with used =
  // 2, and the length 3 exposes the rest. Empty text needs its own test because 0 equals its
  // length.
  if (used != text.size() || text.empty())
    throw LineError(std::string(what) + " '" + text + "' is not a " + (base == 16 ? "hexadecimal" : "decimal") + " number");
  if (value < low || value > high) throw LineError(std::string(what) + " '" + text + "' is out of range");
  return value;
}

long hex(const std::string& t, long high, const char* what) { return number(t, 16, 0, high, what); }
long dec(const std::string& t, long low, long high, const char* what) { return number(t, 10, low, high, what); }

// key=value words after the fixed ones.
std::map<std::string, std::string> attributes(const std::vector<std::string>& words, size_t first) {
  // The map hands settings back sorted by key, not in the order written, so callers must not
  // depend on the order of the words. A repeated key keeps its last value.
  std::map<std::string, std::string> out;
  for (size_t i = first; i < words.size(); ++i) {
    // Only the first = divides, so a value may itself contain one; an empty value passes here and
    // is left to the caller to judge.
    size_t eq = words[i].find('=');
    if (eq == std::string::npos || eq == 0) throw LineError("expected key=value, got '" + words[i] + "'");
    out[words[i].substr(0, eq)] = words[i].substr(eq + 1);
  }
  return out;
}

// The limits count the setting's own name as a word. w must not be empty, which parse_description
// ensures by skipping lines without words.
void need(const std::vector<std::string>& w, size_t low, size_t high) {
  if (w.size() < low || w.size() > high) throw LineError("wrong number of words for '" + w[0] + "'");
}

// Serves both "rom" and "chip" lines. The test of has_header sits in the middle of the chain: keys
// above it suit either kind, and those below it describe a header, so "chip 2 type=41" is refused.
RomDefinition parse_rom(const std::vector<std::string>& w, bool has_header) {
  if (w.size() < 2) throw LineError("'" + w[0] + "' needs a socket");
  RomDefinition r;
  r.has_header = has_header;
  r.socket = int(dec(w[1], 0, 7, "socket"));
  for (auto& [key, value] : attributes(w, 2)) {
    if (key == "size") r.size_kb = int(dec(value, 1, 255, "size"));
    else if (key == "chip") r.chip_kb = int(dec(value, 1, 128, "chip size"));
    else if (key == "seed") r.seed = unsigned(dec(value, 0, 1'000'000, "seed"));
    else if (!has_header) throw LineError("a bare chip takes only size and seed, not '" + key + "'");
    else if (key == "type") r.type = uint8_t(hex(value, 0xFF, "type"));
    else if (key == "boot") r.bootable = uint8_t(dec(value, 0, 255, "boot"));
    else if (key == "name") r.long_name = value;
    else if (key == "short") r.short_name = value;
    else if (key == "parts") r.parts = uint8_t(dec(value, 0, 255, "parts"));
    else if (key == "part") r.part = uint8_t(dec(value, 0, 255, "part"));
    else if (key == "word13") r.word13 = uint16_t(hex(value, 0xFFFF, "word13"));
    else if (key == "chips") {
      // A dash stands for an entry without a socket and is kept as -1, so positions are preserved:
      // chips=3,-,5 gives 3, -1, 5.
      std::stringstream list(value);
      std::string item;
      while (std::getline(list, item, ','))
        r.other_chips.push_back(item == "-" ? -1 : int(dec(item, 0, 7, "chip socket")));
      if (r.other_chips.empty() || r.other_chips.size() > 3) throw LineError("chips= lists one to three sockets");
    } else if (key.rfind("header.", 0) == 0) {
      // substr(7) drops "header.", leaving the offset in hexadecimal: header.0D=FF stores FFh for
      // offset 13. Entries are only collected here as offset and value pairs.
      r.header_bytes.emplace_back(int(hex(key.substr(7), 0xFF, "header offset")), uint8_t(hex(value, 0xFF, "header byte")));
    } else {
      throw LineError("unknown ROM setting '" + key + "'");
    }
  }
  // The lengths are those after escapes are resolved, so \x41 counts as one character.
  if (r.long_name && r.long_name->size() > 18) throw LineError("a long name has at most 18 characters");
  if (r.short_name && r.short_name->size() > 9) throw LineError("a short name has at most 9 characters");
  return r;
}

// Applies one line to d. Values stored before a LineError stay in d, but parse_description then
// throws and never returns it.
void parse_line(Description& d, const std::vector<std::string>& w) {
  const std::string& what = w[0];
  if (what == "model") {
    need(w, 2, 2);
    // The range check comes first because id_of_model throws a plain runtime_error, which would
    // reach the caller without a line number. Both "model" and "id" write id_byte, so the later of
    // them wins.
    d.id_byte = id_of_model(int(dec(w[1], 0, 6, "model")));
  } else if (what == "id") {
    need(w, 2, 2);
    d.id_byte = uint8_t(hex(w[1], 0xFF, "ID byte"));
  } else if (what == "signature") {
    need(w, 2, 2);
    d.signature = uint16_t(hex(w[1], 0xFFFF, "signature"));
  } else if (what == "bios-date") {
    need(w, 2, 2);
    if (w[1].size() != 8) throw LineError("a BIOS date has 8 characters");
    d.bios_date = w[1];
  } else if (what == "video-mode") {
    need(w, 2, 2);
    d.video_mode = uint8_t(hex(w[1], 0xFF, "video mode"));
  } else if (what == "psp") {
    need(w, 2, 2);
    // The limit 9FFFh keeps the segment's start below A0000h, within the 640 KB of conventional
    // memory.
    d.psp = uint16_t(hex(w[1], 0x9FFF, "PSP segment"));
  } else if (what == "env") {
    need(w, 2, 2);
    d.env = uint16_t(hex(w[1], 0x9FFF, "environment segment"));
  } else if (what == "speed") {
    need(w, 2, 2);
    d.instructions_per_tick = uint32_t(dec(w[1], 100, 100'000'000, "speed"));
  } else if (what == "max-instructions") {
    need(w, 2, 2);
    d.max_instructions = uint64_t(dec(w[1], 1000, 4'000'000'000L, "instruction limit"));
  } else if (what == "option-rom") {
    if (w.size() < 3) throw LineError("option-rom needs a segment and zarn or other");
    OptionRomDefinition o;
    o.segment = uint16_t(hex(w[1], 0xFFFF, "segment"));
    // A segment counts 16-byte paragraphs, so 2 KB is 80h of them and the low seven bits must be
    // zero: C800h passes, C840h does not.
    if (o.segment & 0x7F) throw LineError("an option ROM starts on a 2 KB boundary");
    if (w[2] == "zarn") {
      o.maker_mark = true;
      if (w.size() < 4) throw LineError("option-rom zarn needs a name");
      o.name = w[3];
      for (auto& [key, value] : attributes(w, 4)) {
        if (key != "length") throw LineError("unknown option ROM setting '" + key + "'");
        o.length_byte = int(dec(value, 0, 255, "length"));
      }
    } else if (w[2] == "other") {
      need(w, 3, 3);
    } else {
      throw LineError("option-rom takes zarn or other, not '" + w[2] + "'");
    }
    d.option_roms.push_back(o);
  } else if (what == "rom") {
    d.roms.push_back(parse_rom(w, true));
  } else if (what == "chip") {
    d.roms.push_back(parse_rom(w, false));
  } else if (what == "slot-bios") {
    if (w.size() < 2 || (w[1] != "on" && w[1] != "off")) throw LineError("slot-bios takes on or off");
    // Either word gives `present` a value, so "off" overrides a model that would have a slot BIOS
    // by default; see slot_bios_present.
    d.slot_bios.present = w[1] == "on";
    for (auto& [key, value] : attributes(w, 2)) {
      if (key == "sockets") d.slot_bios.sockets = int(dec(value, 1, 8, "sockets"));
      else if (key == "slots") d.slot_bios.slots = int(dec(value, 0, 8, "slots"));
      else throw LineError("unknown slot-bios setting '" + key + "'");
    }
  } else if (what == "coprocessor") {
    need(w, 1, 1);
    d.coprocessor = true;
  } else if (what == "memory") {
    need(w, 2, 2);
    d.memory_kb = uint16_t(dec(w[1], 0, 1023, "memory"));
  } else if (what == "extended") {
    need(w, 2, 3);
    d.extended_kb = uint16_t(dec(w[1], 0, 65535, "extended memory"));
    for (auto& [key, value] : attributes(w, 2)) {
      if (key != "free") throw LineError("unknown extended setting '" + key + "'");
      d.extended_free_kb = uint16_t(dec(value, 0, 65535, "free"));
    }
  } else if (what == "bios-ems") {
    need(w, 2, 2);
    d.bios_ems_kb = uint16_t(dec(w[1], 0, 65535, "EMS KB"));
  } else if (what == "ems-driver") {
    // Up to six words: the setting's name, the version and one each of the four keys.
    need(w, 2, 6);
    EmsDriverSettings& e = d.ems_driver;
    e.present = true;
    if (w[1] == "3.2") e.version = 0x32;
    else if (w[1] == "4.0") e.version = 0x40;
    else throw LineError("ems-driver takes version 3.2 or 4.0");
    for (auto& [key, value] : attributes(w, 2)) {
      if (key == "pages") e.pages = uint16_t(dec(value, 0, 2048, "pages"));
      else if (key == "free") e.free = uint16_t(dec(value, 0, 2048, "free"));
      else if (key == "backfill") e.backfill = int(dec(value, 0, 36, "backfill"));
      else if (key == "fail") e.failing = uint16_t(hex(value, 0xFFFF, "function"));
      else throw LineError("unknown ems-driver setting '" + key + "'");
    }
  } else if (what == "ems-board") {
    // Set before the keys are read, so a line without pages= gives a count of 0 rather than
    // keeping one from an earlier line.
    d.ems_board_pages = 0;
    for (auto& [key, value] : attributes(w, 1)) {
      if (key == "pages") d.ems_board_pages = int(dec(value, 0, 128, "pages"));
      else if (key == "register") d.ems_register = uint8_t(hex(value, 0xFF, "register"));
      else throw LineError("unknown ems-board setting '" + key + "'");
    }
  } else if (what == "keyboard-rom") {
    need(w, 2, 3);
    // "silent" empties the optional value, which stays distinct from a reply of 00h.
    if (w[1] == "silent") d.keyboard_rom.reset();
    else d.keyboard_rom = uint8_t(hex(w[1], 0xFF, "keyboard ROM reply"));
    for (auto& [key, value] : attributes(w, 2)) {
      if (key != "handshake" || (value != "ok" && value != "low" && value != "high"))
        throw LineError("keyboard-rom takes handshake=ok|low|high");
      d.handshake = value;
    }
  } else if (what == "keyboard-date") {
    need(w, 2, 2);
    if (w[1] == "silent") d.keyboard_date.reset();
    else if (w[1] == "busy") d.keyboard_busy = true;
    else d.keyboard_date = uint16_t(hex(w[1], 0xFFFF, "firmware date"));
  } else if (what == "cartridge") {
    if (w.size() < 2 || w[1].size() != 8) throw LineError("cartridge needs an 8-character date");
    Description::Cartridge c;
    c.date = w[1];
    for (auto& [key, value] : attributes(w, 2)) {
      // FFDEh leaves 34 bytes before a 16-bit offset wraps, enough for the 33 characters of date
      // and text together.
      if (key == "offset") c.offset = uint16_t(hex(value, 0xFFDE, "offset"));
      else if (key == "text" && value.size() == 25) c.text = value;
      else throw LineError("cartridge takes offset=HHHH and text= of 25 characters");
    }
    if (c.offset < 2) throw LineError("the cartridge's own mark is at offset 0");
    d.cartridges.push_back(c);
  } else if (what == "color-map") {
    need(w, 2, 2);
    d.color_map = uint8_t(dec(w[1], 0, 255, "colour map method"));
  } else if (what == "hard-disk") {
    need(w, 2, 2);
    std::array<int, 3> chs{};
    std::stringstream list(w[1]);
    std::string item;
    const long high[] = {1024, 256, 63};
    for (int i = 0; i < 3; ++i) {
      // Fewer than three parts fail here: with 615/4 the third getline finds nothing. The limits
      // above belong to cylinders, heads and sectors in that order.
      if (!std::getline(list, item, '/')) throw LineError("hard-disk takes C/H/S");
      chs[size_t(i)] = int(dec(item, 1, high[i], "geometry"));
    }
    d.hard_disk = chs;
  } else if (what == "drive-config") {
    need(w, 2, 2);
    d.drive_config = uint8_t(dec(w[1], 0, 255, "drive configuration"));
  } else if (what == "hd-type") {
    need(w, 2, 2);
    d.hd_type = uint16_t(dec(w[1], 0, 65535, "hard disk type"));
  } else if (what == "portable-floppy") {
    need(w, 2, 2);
    // -1 means no such drive; it cannot clash with an index, as those start at 0.
    d.portable_floppy = w[1] == "none" ? -1 : int(dec(w[1], 0, 255, "drive letter index"));
  } else if (what == "pouch-tape") {
    need(w, 1, 1);
    d.pouch_tape = true;
  } else if (what == "port") {
    // The key itself is the port number in hexadecimal, so one line can set several ports, as in
    // port 379=04 37A=20.
    for (auto& [key, value] : attributes(w, 1)) {
      long port = hex(key, 0xFFF, "port");
      // These are the ports whose starting values ConfigPorts asks for, its inputs and latches,
      // and the lists must be kept in step. 462h and 832h are absent because they hold no value
      // there.
      static const long known[] = {0x379, 0x37A, 0x6F8, 0x322, 0x461, 0x831, 0x407, 0x423, 0x424, 0x425, 0x427};
      if (std::find(std::begin(known), std::end(known), port) == std::end(known))
        throw LineError("port " + key + " is not a configuration port");
      d.ports[uint16_t(port)] = uint8_t(hex(value, 0xFF, "port value"));
    }
  } else if (what == "equipment") {
    need(w, 2, 2);
    d.equipment = uint8_t(hex(w[1], 0xFF, "equipment byte"));
  } else if (what == "com-ports") {
    need(w, 2, 2);
    // The line gives the whole list, so the ports held before are dropped rather than added to.
    d.com_ports.clear();
    std::stringstream list(w[1]);
    for (std::string item; std::getline(list, item, ',');) d.com_ports.push_back(uint16_t(hex(item, 0xFFFF, "port")));
    if (d.com_ports.size() > 4) throw LineError("the BIOS lists at most four serial ports");
  } else if (what == "uart") {
    for (size_t i = 1; i < w.size(); ++i)
      if (w[i] == "stuck") d.uart_stuck = true;
    // "stuck" is a bare word that attributes would reject for lacking an =, so it is taken out
    // first and may stand anywhere on the line.
    std::vector<std::string> rest;
    for (const auto& x : w)
      if (x != "stuck") rest.push_back(x);
    // LCR stops at 7Fh because bit 7 of that register switches a UART's first two ports to the
    // divisor, which has its own key here.
    for (auto& [key, value] : attributes(rest, 1)) {
      if (key == "mcr") d.uart_mcr = uint8_t(hex(value, 0xFF, "MCR"));
      else if (key == "lcr") d.uart_lcr = uint8_t(hex(value, 0x7F, "LCR"));
      else if (key == "ier") d.uart_ier = uint8_t(hex(value, 0xFF, "IER"));
      else if (key == "divisor") d.uart_divisor = uint16_t(hex(value, 0xFFFF, "divisor"));
      else throw LineError("unknown uart setting '" + key + "'");
    }
  } else if (what == "modem") {
    need(w, 3, 3);
    d.modem = true;
    // The standard replies go in with the two identification texts from the line, each ended by a
    // carriage return. They are appended, so modem-reply lines before or after stay in the list in
    // file order.
    d.modem_replies.push_back({"ATZ", "\r\nOK\r\n", 2});
    d.modem_replies.push_back({"ATE0V0Q0", "0\r", 1});
    d.modem_replies.push_back({"ATI", w[1] + "\r", 1});
    d.modem_replies.push_back({"ATI1", w[2] + "\r", 1});
    d.modem_replies.push_back({"ATS16=1A", "OK\r", 1});
  } else if (what == "modem-reply") {
    need(w, 3, 4);
    ModemReply r;
    r.command = w[1];
    if (w[2] != "none") r.text = w[2];
    for (auto& [key, value] : attributes(w, 3)) {
      if (key != "delay") throw LineError("unknown modem-reply setting '" + key + "'");
      r.delay = uint32_t(dec(value, 0, 10000, "delay"));
    }
    // A modem-reply line is enough to bring a modem into being, without the standard replies that
    // a "modem" line adds.
    d.modem = true;
    d.modem_replies.push_back(r);
  } else if (what == "type-ahead" || what == "keys") {
    need(w, 2, 2);
    // "auto" is special only for "keys"; after "type-ahead" it is stored as text like any other.
    // The flag in each stored entry records which of the two settings it came from.
    if (what == "keys" && w[1] == "auto") d.auto_return = true;
    else d.keys.push_back({w[1], what == "type-ahead"});
  } else {
    throw LineError("unknown setting '" + what + "'");
  }
}

}  // namespace

// The model number is the index into kModelIds, so the order of that table matters;
// Description::model does the reverse.
uint8_t id_of_model(int model) {
  if (model < 0 || model > 6) throw std::runtime_error("no such model " + std::to_string(model));
  return kModelIds[model];
}

int Description::model() const {
  // The ID byte alone does not make a model: unless the signature is 2D2Dh too, the answer is -1
  // and the accessors below use their general defaults. With ID 08h and the right signature it is
  // 3.
  for (int m = 0; m < 7; ++m)
    if (kModelIds[m] == id_byte) return signature == 0x2D2D ? m : -1;
  return -1;
}

uint8_t Description::port(uint16_t number) const {
  // A value from a "port" line wins, even when it is 0; the defaults apply only to ports never
  // set.
  if (auto f = ports.find(number); f != ports.end()) return f->second;
  switch (number) {
    case 0x37A: return model() == 3 ? 0x20 : 0x00;   // no portable floppy
    case 0x6F8: return 0x00;
    case 0x322: return 0xFF;
    case 0x461: case 0x831: return 0xFF;            // no hard disk
    default: return 0x00;
  }
}

bool Description::slot_bios_present() const {
  // `present` has three states: on, off and not stated. Only the last leaves the answer to the
  // model.
  if (slot_bios.present) return *slot_bios.present;
  return model() == 5 || model() == 6;
}

uint32_t Description::ticks_rate() const {
  // Zero means that no speed was given; it cannot come from a "speed" line, whose least value is
  // 100.
  if (instructions_per_tick) return instructions_per_tick;
  // About 0.33, 1.5 and 4 million instructions a second for the 8086-class
  // models, the 80286 and the 80386, at 18.2 ticks a second.
  switch (model()) {
    case 5: return 80'000;
    case 6: return 220'000;
    default: return 18'000;
  }
}

Description parse_description(const std::string& text) {
  Description d;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before the line is parsed, so blank and comment lines count too and the number
    // matches a text editor's.
    ++number;
    try {
      std::vector<std::string> words = split(line);
      if (!words.empty()) parse_line(d, words);
    } catch (const LineError& e) {
      throw std::runtime_error("machine description line " + std::to_string(number) + ": " + e.what());
    }
  }
  return d;
}

}  // namespace cfgsim
