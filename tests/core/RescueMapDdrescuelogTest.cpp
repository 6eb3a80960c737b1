// SPDX-License-Identifier: MIT
// The map reader against GNU ddrescue's own: the same map texts, hand-made
// edge cases and random ones, go to ParseRescueMap and to ddrescuelog, which
// must agree on whether each is a map and on the sectors it lists as not
// rescued.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "RescueMap.h"
#include "TempDir.h"

namespace dw {
namespace {

using test::TempDir;
using test::WriteFileBytes;

struct Verdict {
  bool accepted = false;
  std::vector<uint32_t> sectors;  // not wholly rescued, ascending
};

// ddrescuelog -b512 -l'?*/-': whether it takes the map, and the 512-byte
// blocks that hold any byte not rescued.
Verdict DdrescuelogVerdict(const std::string& path) {
  Verdict verdict;
  const std::string command = "ddrescuelog -b512 -l'?*/-' '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return verdict;
  unsigned long long n = 0;
  while (std::fscanf(pipe, "%llu", &n) == 1) verdict.sectors.push_back(static_cast<uint32_t>(n));
  const int status = pclose(pipe);
  verdict.accepted = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return verdict;
}

// What this program reads: the sectors it would read again are those
// ddrescuelog lists, and those the map does not cover whole (before its
// first block, or cut at its ends).
Verdict OurVerdict(const std::string& text, bool* comparable) {
  Verdict verdict;
  RescueMap map;
  verdict.accepted = ParseRescueMap(text, &map) == 0;
  *comparable = verdict.accepted && map.diskBytes <= (1u << 26);
  if (!*comparable) return verdict;
  for (uint32_t s : map.unreadable) {
    const uint64_t from = static_cast<uint64_t>(s) * 512, to = from + 512;
    const bool edge = from < map.firstByte || to > map.diskBytes;
    const bool empty = map.firstByte >= map.diskBytes;
    if (!edge && !empty) verdict.sectors.push_back(s);
    // An edge sector ddrescuelog lists too when it holds a byte not rescued.
    if (edge && !empty) {
      for (const MapBlock& b : map.blocks) {
        if (b.status != '+' && b.size > 0 && b.pos < to && b.pos + b.size > from) {
          verdict.sectors.push_back(s);
          break;
        }
      }
    }
  }
  return verdict;
}

void ExpectSameVerdict(const std::string& text, const std::string& path) {
  WriteFileBytes(path, text.data(), text.size());
  const Verdict theirs = DdrescuelogVerdict(path);
  bool comparable = false;
  const Verdict ours = OurVerdict(text, &comparable);
  EXPECT_EQ(ours.accepted, theirs.accepted) << "map:\n" << text;
  if (comparable && theirs.accepted) {
    EXPECT_EQ(ours.sectors, theirs.sectors) << "map:\n" << text;
  }
}

TEST(RescueMapDdrescuelog, HandMadeEdgeCases) {
  TempDir dir;
  const char* cases[] = {
      "# Mapfile. Created by GNU ddrescue version 1.27\n# current_pos  current_status  current_pass\n"
      "0x00000400     -               3\n#      pos        size  status\n0x00000000  0x00000200  +\n"
      "0x00000200  0x00000400  ?\n0x00000600  0x00000200  *\n0x00000800  0x00000200  /\n"
      "0x00000A00  0x00000200  -\n0x00000C00  0x000B3400  +\n",
      "0 +\n0 737280 +\n",
      "0 + 1\n010 0x400 +\n",             // a leading 0 is octal
      "0 + 1\n0 01000 -\n01000 0x200 +\n",
      "0 + 1\n0 0x400 +#x\n",             // a comment right after the status
      "0 +#x\n0 0x400 -\n",
      "0 + 1\n0 0x400 + extra words\n",   // a fourth word
      "0 + 1 4\n0 0x400 -\n",
      "0 + 1\n0x200 0x400 -\n",           // not from 0
      "0 + 1\n0x0 0x300 +\n0x300 0x300 -\n",
      "0 + 1\n0x0 0x1FF +\n0x1ff 0x401 -\n",
      "0 + 1\n0x0 0x200 +\n0x400 0x200 +\n",  // a gap
      "0 + 1\n0x0 0x400 +\n0x200 0x200 -\n",  // an overlap
      "0 + 0\n0 0x400 +\n",               // pass 0
      "0 + -1\n0 0x400 +\n",
      "0 x 1\n0 0x400 +\n",               // unknown status
      "0 + 1\n0 0x400 F\n",               // a run status in a block
      "0 F 1\n0 0x400 -\n",
      "0 + 1\n0 0 +\n",                   // an empty block at 0
      "0 + 1\n0 0x400 +\n0x400 0 -\n",    // an empty block past 0
      "0 + 1\n0 - 1\n",
      "0 + 1\n-0 0x200 -\n",
      "0 + 1\n0 -0x200 -\n",
      "-1 + 1\n0 0x400 -\n",
      "0x + 1\n0 0x400 -\n",
      "0 + 1\n0x 0x400 -\n",
      "0+\n0 0x400 -\n",
      "0 + 1\n0 0x400-\n",
      "0 ++\n0 0x200 -\n",
      "0 + +2\n0 0x200 -\n",
      "  # indented comment\n\t0 + 1\n  0 0x400 -\n\n   \n0x400 0x200 +\r\n",
      "0 + 1\n0 0x400 #-\n",
      "0 + 1\n0#x 0x400 -\n",
      "",
      "# only a comment\n",
      "0 + 1\n",
      "0x0 0x200 +\n",                    // no status line
      "0 + 1\n08 0x200 -\n",              // 8 is no octal digit
      "0 + 1\n0 0x200 - 1\n0x200 0x200 x\n",
  };
  for (const char* text : cases) ExpectSameVerdict(text, dir / "edge.map");
}

// A number as ddrescue's maps may write it: hexadecimal, decimal or octal.
std::string Number(std::mt19937& random, uint64_t value) {
  char text[40];
  switch (random() % 4) {
    case 0: std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value)); break;
    case 1: std::snprintf(text, sizeof text, "0%llo", static_cast<unsigned long long>(value)); break;
    case 2: std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value)); break;
    default: std::snprintf(text, sizeof text, "0x%08llx", static_cast<unsigned long long>(value)); break;
  }
  return text;
}

std::string Pick(std::mt19937& random, const std::vector<std::string>& choices) {
  return choices[random() % choices.size()];
}

// A map as ddrescue writes it, bent at random places: statuses, passes,
// gaps, overlaps, sizes not of whole sectors, extra words, comments and
// blanks, then a few characters changed.
std::string RandomMap(std::mt19937& random) {
  const std::vector<std::string> blanks = {" ", "  ", "\t", " \t "};
  const std::vector<std::string> tails = {"", "", "", " x", " # c", "#c", " 7", "\r"};
  std::string text = random() % 2 ? "# Mapfile. Created by GNU ddrescue version 1.27\n" : "";
  if (random() % 10 != 0) {
    text += Number(random, random() % 4096) + Pick(random, blanks) + Pick(random, {"+", "-", "?", "*", "/", "F", "G", "x"});
    const int pass = static_cast<int>(random() % 5) - 1;
    if (random() % 3) text += Pick(random, blanks) + std::to_string(pass);
    text += Pick(random, tails) + "\n";
  }
  uint64_t at = random() % 4 == 0 ? (random() % 8) * 256 : 0;
  const int blocks = static_cast<int>(random() % 7);
  for (int i = 0; i < blocks; ++i) {
    if (random() % 6 == 0) text += Pick(random, {"\n", "# note\n", "  \n"});
    uint64_t size = (random() % 8 + 1) * 512;
    if (random() % 8 == 0) size = random() % 1500;
    uint64_t pos = at;
    if (random() % 12 == 0) pos = at + 512;
    if (random() % 12 == 0 && at >= 512) pos = at - 512;
    text += Pick(random, {"", " "}) + Number(random, pos) + Pick(random, blanks) + Number(random, size) +
            Pick(random, blanks) + Pick(random, {"+", "+", "-", "?", "*", "/", "F", "x"}) + Pick(random, tails) + "\n";
    at = pos + size;
  }
  const int changes = random() % 3 == 0 ? static_cast<int>(random() % 3) : 0;
  for (int i = 0; i < changes && !text.empty(); ++i)
    text[random() % text.size()] = " \t#x0+-?\n"[random() % 9];
  return text;
}

TEST(RescueMapDdrescuelog, RandomMaps) {
  TempDir dir;
  std::mt19937 random(20261230);
  for (int i = 0; i < 400; ++i) ExpectSameVerdict(RandomMap(random), dir / "random.map");
}

}  // namespace
}  // namespace dw
