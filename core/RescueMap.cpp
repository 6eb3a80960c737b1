// SPDX-License-Identifier: MIT
#include "RescueMap.h"

#include <cinttypes>
#include <cstdio>

#include "DiskwrightVersion.h"
#include "FileChecks.h"
#include "DescriptionTrailer.h"
#include "FloppyDevice.h"
#include "MediaTable.h"

namespace dw {

namespace {

// A map of a floppy has at most one block per sector: a few hundred kB. No
// map read covers more than this, whatever its lines say.
constexpr long kLargestMapFile = 1 << 20;
constexpr uint64_t kLargestMappedDisk = 64u << 20;

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%08" PRIX64, value);
  return text;
}

std::string BlockLine(uint64_t pos, uint64_t size, char status) {
  return Hex(pos) + "  " + Hex(size) + "  " + status + "\n";
}

// The line without its comment ("#" at its start or after white space).
std::string WithoutComment(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '#') continue;
    if (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t') return line.substr(0, i);
  }
  return line;
}

// One number as ddrescue writes it: hexadecimal after "0x", else decimal;
// nothing else in the word, and no more than fits.
bool ParseNumber(const std::string& text, uint64_t* value) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  const std::string allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  if (digits.empty() || digits.size() > (hex ? 15u : 18u) || digits.find_first_not_of(allowed) != std::string::npos)
    return false;
  uint64_t v = 0;
  for (char c : digits) {
    const uint64_t digit = c <= '9' ? static_cast<uint64_t>(c - '0') : static_cast<uint64_t>((c | 0x20) - 'a' + 10);
    v = v * (hex ? 16 : 10) + digit;
  }
  *value = v;
  return true;
}

// The words of a line, split at blanks and tabs (and a carriage return).
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  for (;;) {
    at = line.find_first_not_of(" \t\r", at);
    if (at == std::string::npos) return words;
    const size_t end = line.find_first_of(" \t\r", at);
    words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return words;
    at = end;
  }
}

bool IsBlockStatus(const std::string& s) { return s.size() == 1 && std::string("?*/-+").find(s[0]) != std::string::npos; }

bool IsRunStatus(const std::string& s) {
  return s.size() == 1 && std::string("?*/-FG+").find(s[0]) != std::string::npos;
}

}  // namespace

std::string MapPathFor(const std::string& imagePath) { return imagePath + ".map"; }

std::string FormatRescueMap(uint64_t diskBytes, const std::vector<uint32_t>& unreadable, uint64_t lastTried) {
  std::string text = "# Mapfile. Created by Diskwright version " DISKWRIGHT_VERSION "\n";
  text += "# Emergency read of a " + std::to_string(diskBytes / 1024) + " kB disk: " +
          std::to_string(unreadable.size()) + " unreadable sectors\n";
  text += "# current_pos  current_status  current_pass\n";
  text += Hex(lastTried) + "     +               1\n";
  text += "#      pos        size  status\n";
  uint64_t at = 0;
  for (size_t i = 0; i < unreadable.size();) {
    // A run of consecutive unreadable sectors is one "-" block.
    size_t j = i + 1;
    while (j < unreadable.size() && unreadable[j] == unreadable[j - 1] + 1) ++j;
    const uint64_t start = static_cast<uint64_t>(unreadable[i]) * kSectorSize;
    const uint64_t end = static_cast<uint64_t>(unreadable[j - 1] + 1) * kSectorSize;
    if (start > at) text += BlockLine(at, start - at, '+');
    text += BlockLine(start, end - start, '-');
    at = end;
    i = j;
  }
  if (diskBytes > at) text += BlockLine(at, diskBytes - at, '+');
  return text;
}

int ParseRescueMap(const std::string& text, RescueMap* map) {
  *map = RescueMap();
  bool statusSeen = false;
  uint64_t at = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t newline = text.find('\n', start);
    const size_t end = newline == std::string::npos ? text.size() : newline;
    const std::vector<std::string> words = Words(WithoutComment(text.substr(start, end - start)));
    start = end + 1;
    if (words.empty()) continue;
    uint64_t pos = 0, size = 0;
    if (!statusSeen) {
      // current position, status character, and (from ddrescue 1.20 on) the pass
      if (words.size() < 2 || words.size() > 3 || !ParseNumber(words[0], &pos) || !IsRunStatus(words[1])) return -1;
      statusSeen = true;
      continue;
    }
    if (words.size() != 3 || !ParseNumber(words[0], &pos) || !ParseNumber(words[1], &size) ||
        !IsBlockStatus(words[2]))
      return -1;
    if (pos != at || size == 0 || pos % kSectorSize != 0 || size % kSectorSize != 0 ||
        size > kLargestMappedDisk - pos)
      return -1;
    if (words[2] != "+") {
      for (uint64_t s = pos / kSectorSize; s < (pos + size) / kSectorSize; ++s)
        map->unreadable.push_back(static_cast<uint32_t>(s));
    }
    at = pos + size;
  }
  if (!statusSeen || at == 0) return -1;
  map->diskBytes = at;
  return 0;
}

int ReadRescueMap(const std::string& path, RescueMap* map) {
  *map = RescueMap();
  if (RegularFileState(path) != FILE_REGULAR) return -1;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return -1;
  std::string text;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, got);
    if (static_cast<long>(text.size()) > kLargestMapFile) break;
  }
  const bool failed = std::ferror(file) != 0 || static_cast<long>(text.size()) > kLargestMapFile;
  std::fclose(file);
  if (failed) return -1;
  return ParseRescueMap(text, map);
}

size_t EarlierUnreadableSectors(const std::string& imagePath) {
  RescueMap map;
  if (ReadRescueMap(MapPathFor(imagePath), &map) != 0) return 0;
  bool kindFits = false;
  int count = 0;
  const MediumKind* kinds = MediumKinds(&count);
  for (int i = 0; i < count; ++i) kindFits = kindFits || kinds[i].bytes == map.diskBytes;
  if (!kindFits || RegularFileState(imagePath) != FILE_REGULAR) return 0;
  FILE* image = std::fopen(imagePath.c_str(), "rb");
  if (!image) return 0;
  const bool sized = std::fseek(image, 0, SEEK_END) == 0;
  const long bytes = sized ? std::ftell(image) : -1;
  std::fclose(image);
  if (bytes < 0) return 0;
  const uint64_t size = static_cast<uint64_t>(bytes);
  if (size != map.diskBytes && size != map.diskBytes + kTrailerSize) return 0;
  return map.unreadable.size();
}

}  // namespace dw
