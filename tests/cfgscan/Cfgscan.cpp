// SPDX-License-Identifier: MIT
#include "Cfgscan.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace cfgtest {
namespace {

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Tells table rows of the map from its headings and rules: bare hex digits without a 0x prefix
// pass, an empty word does not.
bool is_hex(const std::string& w) {
  return !w.empty() && w.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
}

Program load_program() {
  Program p;
  std::ifstream exe(CFGSCAN_EXE, std::ios::binary);
  if (!exe) throw std::runtime_error("cannot read " CFGSCAN_EXE);
  p.exe.assign(std::istreambuf_iterator<char>(exe), {});
  // The word at offset 8 of an MZ header is the header's size in 16-byte paragraphs, low byte
  // first: 20h 00h gives 32 paragraphs, 512 bytes. at() throws if the file is too short to hold
  // it.
  p.header_bytes = uint32_t(p.exe.at(8) | p.exe.at(9) << 8) * 16;

  std::ifstream map(CFGSCAN_MAP);
  if (!map) throw std::runtime_error("cannot read " CFGSCAN_MAP);
  enum { kOther, kSummary, kSymbols } part = kOther;
  std::string section;
  for (std::string line; std::getline(map, line);) {
    if (line.rfind("-- Sections (summary)", 0) == 0) { part = kSummary; continue; }
    if (line.rfind("-- Sections (detailed)", 0) == 0) { part = kOther; continue; }
    // Rows are read by the part they stand in. A section heading counts outside the summary alone;
    // its third word, as in "---- Section code", names the section of the symbols that follow
    // until the next heading.
    if (line.rfind("---- Section ", 0) == 0 && part != kSummary) {
      section = words(line)[2];
      part = kSymbols;
      continue;
    }
    std::vector<std::string> w = words(line);
    // A summary row has six words: the second is the start in the file, the fourth the length, the
    // sixth the name. Heading rows fail the hex test.
    if (part == kSummary && w.size() == 6 && is_hex(w[1])) {
      p.section_start[w[5]] = uint32_t(std::stoul(w[1], nullptr, 16));
      p.section_length[w[5]] = uint32_t(std::stoul(w[3], nullptr, 16));
    } else if (part == kSymbols && w.size() == 3 && is_hex(w[0]) && is_hex(w[1])) {
      // The second number is kept as the offset within the section; the first is not used.
      p.symbols[w[2]] = {section, uint16_t(std::stoul(w[1], nullptr, 16))};
    }
  }
  if (!p.section_start.count("code") || !p.symbols.count("print_number"))
    throw std::runtime_error("the map file " CFGSCAN_MAP " lacks the code section or its symbols");
  return p;
}

}  // namespace

const Program& Program::get() {
  // Loaded on the first call and shared by later ones; if loading throws, the next call tries
  // again.
  static const Program program = load_program();
  return program;
}

uint16_t Program::offset(const std::string& symbol) const {
  auto f = symbols.find(symbol);
  if (f == symbols.end()) throw std::runtime_error("no symbol " + symbol + " in the map file");
  return f->second.second;
}

const std::string& Program::section_of(const std::string& symbol) const {
  auto f = symbols.find(symbol);
  if (f == symbols.end()) throw std::runtime_error("no symbol " + symbol + " in the map file");
  return f->second.first;
}

uint16_t Program::section_paragraph(const std::string& section) const {
  // The sections not stored in the file follow the data section, each on
  // a paragraph: the work area, the buffers, then the stack.
  auto paragraphs = [&](const std::string& s) { return uint16_t((section_length.at(s) + 15) / 16); };
  // Lengths round up to whole paragraphs: 33 bytes take (33 + 15) / 16 = 3. With data starting
  // 4096 bytes past the header and 33 bytes long, the work area is at paragraph 256 + 3 = 259.
  uint16_t after_data = uint16_t((section_start.at("data") - header_bytes) / 16 + paragraphs("data"));
  if (section == "work") return after_data;
  if (section == "buffers") return uint16_t(after_data + paragraphs("work"));
  if (section == "stack") return uint16_t(after_data + paragraphs("work") + paragraphs("buffers"));
  // This division drops a remainder, so symbol offsets fit a stored section that starts on a
  // paragraph boundary.
  return uint16_t((section_start.at(section) - header_bytes) / 16);
}

// The program image follows its PSP, which takes 256 bytes, 10h paragraphs.
uint16_t Session::load_segment() const { return uint16_t(machine->description().psp + 0x10); }

uint16_t Session::segment(const std::string& section) const {
  return uint16_t(load_segment() + Program::get().section_paragraph(section));
}

uint32_t Session::address(const std::string& symbol) const {
  const Program& p = Program::get();
  return cfgsim::linear(segment(p.section_of(symbol)), p.offset(symbol));
}

uint8_t Session::byte(const std::string& symbol) const { return machine->memory().byte(address(symbol)); }
uint16_t Session::word(const std::string& symbol) const { return machine->memory().word(address(symbol)); }

bool Session::call(const std::string& procedure, int ds) {
  machine->set_reg(cfgsim::Reg::DS, uint16_t(ds >= 0 ? ds : segment("data")));
  // Return to the far end of the code segment, well above the program.
  return machine->call_near(segment("code"), Program::get().offset(procedure), 0xFFF0);
}

Session load_cfgscan(const std::string& description) {
  Session run;
  run.machine = std::make_unique<cfgsim::Machine>(cfgsim::parse_description(description));
  run.machine->load(Program::get().exe);
  return run;
}

Session run_cfgscan(const std::string& description) {
  Session run = load_cfgscan(description);
  run.ended = run.machine->run();
  return run;
}

Session run_cfgscan_entries(const std::string& description, const std::vector<std::string>& entries) {
  Session run = load_cfgscan(description);
  // The table holds 16-bit offsets and ends with a zero word. It is rewritten between load and
  // run, when the image is already in memory and the program has not yet used it.
  uint32_t at = run.address("report_entries");
  const Program& p = Program::get();
  for (const std::string& e : entries) {
    run.machine->memory().set_word(at, p.offset(e));
    at += 2;
  }
  run.machine->memory().set_word(at, 0);
  run.ended = run.machine->run();
  return run;
}

Session run_rom_entries(const std::string& description) {
  return run_cfgscan_entries(description, {"report_heading", "report_bus_devices", "report_app_roms"});
}

std::string describe(const Session& run) {
  std::ostringstream out;
  const cfgsim::Machine& m = *run.machine;
  out << "failure: " << (m.failure().empty() ? "none" : m.failure()) << "\n";
  out << "exited: " << m.exited() << " code " << m.exit_code() << ", " << m.instructions()
      << " instructions, " << m.ticks() << " ticks\n";
  for (size_t i = 0; i < m.prompt_pages().size(); ++i)
    out << "--- page " << i + 1 << " ---\n" << m.prompt_pages()[i] << "\n";
  out << "--- screen at exit ---\n" << m.exit_screen() << "\n";
  return out.str();
}

std::string page(const std::vector<std::string>& lines) {
  std::string out;
  // The break goes before each line but the first, so "a", "", "b" become "a\n\nb" with none at
  // the end.
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

std::string hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

uint16_t byte_sum(const std::vector<uint8_t>& bytes, size_t begin, size_t end) {
  uint16_t sum = 0;
  // The sum wraps at 65536, and an end past the chip, such as the default SIZE_MAX, stops at its
  // last byte.
  for (size_t i = begin; i < bytes.size() && i < end; ++i) sum = uint16_t(sum + bytes[i]);
  return sum;
}

}  // namespace cfgtest
