#include "RescueMap.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "DiskwrightVersion.h"
#include "FileChecks.h"
#include "DescriptionTrailer.h"
#include "FloppyDevice.h"
#include "MediaTable.h"

namespace dw {

namespace {

// A map of a floppy has at most one block per sector: a few hundred kB.
constexpr long kLargestMapFile = 1 << 20;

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

// One number as ddrescue writes it: hexadecimal with "0x", else decimal.
bool ParseNumber(const std::string& text, uint64_t* value) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (!end || *end != '\0') return false;
  *value = v;
  return true;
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
  std::istringstream lines(text);
  std::string line;
  bool statusSeen = false;
  uint64_t at = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(WithoutComment(line));
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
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
    if (pos != at || size == 0 || pos % kSectorSize != 0 || size % kSectorSize != 0 || size > (1u << 30)) return -1;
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
