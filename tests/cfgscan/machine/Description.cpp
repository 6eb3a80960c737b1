#include "Description.h"

#include <cctype>
#include <map>
#include <sstream>
#include <stdexcept>

namespace cfgsim {
namespace {

constexpr uint8_t kModelIds[] = {0x00, 0x03, 0x04, 0x08, 0x14, 0x34, 0x74};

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
    if (c == '#') break;
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (in_word) words.push_back(word), word.clear(), in_word = false;
      continue;
    }
    in_word = true;
    if (c != '"') { word += c; continue; }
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
          if (i + 2 >= line.size()) throw LineError("short \\x escape");
          word += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
          i += 2;
          break;
        }
        default: throw LineError(std::string("unknown escape \\") + line[i]);
      }
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

long number(const std::string& text, int base, long low, long high, const char* what) {
  size_t used = 0;
  long value = 0;
  try {
    value = std::stol(text, &used, base);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || text.empty())
    throw LineError(std::string(what) + " '" + text + "' is not a " + (base == 16 ? "hexadecimal" : "decimal") + " number");
  if (value < low || value > high) throw LineError(std::string(what) + " '" + text + "' is out of range");
  return value;
}

long hex(const std::string& t, long high, const char* what) { return number(t, 16, 0, high, what); }
long dec(const std::string& t, long low, long high, const char* what) { return number(t, 10, low, high, what); }

// key=value words after the fixed ones.
std::map<std::string, std::string> attributes(const std::vector<std::string>& words, size_t first) {
  std::map<std::string, std::string> out;
  for (size_t i = first; i < words.size(); ++i) {
    size_t eq = words[i].find('=');
    if (eq == std::string::npos || eq == 0) throw LineError("expected key=value, got '" + words[i] + "'");
    out[words[i].substr(0, eq)] = words[i].substr(eq + 1);
  }
  return out;
}

void need(const std::vector<std::string>& w, size_t low, size_t high) {
  if (w.size() < low || w.size() > high) throw LineError("wrong number of words for '" + w[0] + "'");
}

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
      std::stringstream list(value);
      std::string item;
      while (std::getline(list, item, ','))
        r.other_chips.push_back(item == "-" ? -1 : int(dec(item, 0, 7, "chip socket")));
      if (r.other_chips.empty() || r.other_chips.size() > 3) throw LineError("chips= lists one to three sockets");
    } else if (key.rfind("header.", 0) == 0) {
      r.header_bytes.emplace_back(int(hex(key.substr(7), 0xFF, "header offset")), uint8_t(hex(value, 0xFF, "header byte")));
    } else {
      throw LineError("unknown ROM setting '" + key + "'");
    }
  }
  if (r.long_name && r.long_name->size() > 18) throw LineError("a long name has at most 18 characters");
  if (r.short_name && r.short_name->size() > 9) throw LineError("a short name has at most 9 characters");
  return r;
}

void parse_line(Description& d, const std::vector<std::string>& w) {
  const std::string& what = w[0];
  if (what == "model") {
    need(w, 2, 2);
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
    d.slot_bios.present = w[1] == "on";
    for (auto& [key, value] : attributes(w, 2)) {
      if (key == "sockets") d.slot_bios.sockets = int(dec(value, 1, 8, "sockets"));
      else if (key == "slots") d.slot_bios.slots = int(dec(value, 0, 8, "slots"));
      else throw LineError("unknown slot-bios setting '" + key + "'");
    }
  } else if (what == "type-ahead" || what == "keys") {
    need(w, 2, 2);
    if (what == "keys" && w[1] == "auto") d.auto_return = true;
    else d.keys.push_back({w[1], what == "type-ahead"});
  } else {
    throw LineError("unknown setting '" + what + "'");
  }
}

}  // namespace

uint8_t id_of_model(int model) {
  if (model < 0 || model > 6) throw std::runtime_error("no such model " + std::to_string(model));
  return kModelIds[model];
}

int Description::model() const {
  for (int m = 0; m < 7; ++m)
    if (kModelIds[m] == id_byte) return signature == 0x2D2D ? m : -1;
  return -1;
}

bool Description::slot_bios_present() const {
  if (slot_bios.present) return *slot_bios.present;
  return model() == 5 || model() == 6;
}

uint32_t Description::ticks_rate() const {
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
