// SPDX-License-Identifier: MIT
// Running the built cfgscan.exe in the simulated machine.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "machine/Machine.h"

namespace cfgtest {

// cfgscan.exe and what its NASM map file says about it.
struct Program {
  static const Program& get();

  std::vector<uint8_t> exe;
  uint32_t header_bytes = 0;
  std::map<std::string, uint32_t> section_start;          // file offset
  std::map<std::string, uint32_t> section_length;
  std::map<std::string, std::pair<std::string, uint16_t>> symbols;  // section, offset in it

  uint16_t offset(const std::string& symbol) const;
  // Paragraphs from the load segment to a section.
  uint16_t section_paragraph(const std::string& section) const;
  const std::string& section_of(const std::string& symbol) const;
};

// One machine with cfgscan loaded.
struct Session {
  std::unique_ptr<cfgsim::Machine> machine;
  bool ended = false;

  cfgsim::Machine& m() const { return *machine; }
  uint16_t load_segment() const;
  uint16_t segment(const std::string& section) const;
  uint32_t address(const std::string& symbol) const;     // linear
  uint8_t byte(const std::string& symbol) const;
  uint16_t word(const std::string& symbol) const;
  // Calls one procedure of the program; DS = data segment unless given.
  bool call(const std::string& procedure, int ds = -1);
};

Session load_cfgscan(const std::string& description);
Session run_cfgscan(const std::string& description);
// Runs cfgscan with its report cut down to the entries named (the table of
// report entries is rewritten after loading); start-up is unchanged.
Session run_cfgscan_entries(const std::string& description, const std::vector<std::string>& entries);
// The entries of the bus device and application ROM tests.
Session run_rom_entries(const std::string& description);

// Everything a failed check should show about a run.
std::string describe(const Session& run);

// Lines joined by '\n', as Screen::text() gives a page.
std::string page(const std::vector<std::string>& lines);

// Four hexadecimal digits, as the ROM table shows a checksum.
std::string hex4(uint16_t value);

// 16-bit sum of the bytes of a chip, computed here rather than by cfgscan.
uint16_t byte_sum(const std::vector<uint8_t>& bytes, size_t begin = 0, size_t end = SIZE_MAX);

// Where a row of a test table stands, for its failure messages.
struct Where {
  const char* file;
  int line;
};
#define HERE ::cfgtest::Where{__FILE__, __LINE__}

}  // namespace cfgtest
