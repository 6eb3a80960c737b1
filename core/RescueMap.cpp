// SPDX-License-Identifier: MIT
#include "RescueMap.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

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

// White space as the C locale's isspace has it (sscanf skips it).
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A line as ddrescue reads it with sscanf: each step consumes from `at`.
class LineScan {
 public:
  explicit LineScan(const std::string& line) : line_(line) {}

  // %lli: blanks, a sign, then hexadecimal after "0x", octal after a
  // leading 0, else decimal; at least one digit (or "0x"). Values past the
  // largest 64-bit number stay the largest, as strtoll leaves them.
  bool Integer(int64_t* value) {
    SkipSpace();
    bool negative = false;
    if (at_ < line_.size() && (line_[at_] == '+' || line_[at_] == '-')) negative = line_[at_++] == '-';
    if (at_ >= line_.size() || line_[at_] < '0' || line_[at_] > '9') return false;
    int base = 10;
    if (line_[at_] == '0') {
      ++at_;
      base = 8;
      if (at_ < line_.size() && (line_[at_] == 'x' || line_[at_] == 'X')) {
        ++at_;
        base = 16;
      }
    }
    uint64_t v = 0;
    bool saturated = false;
    for (int digit; at_ < line_.size() && (digit = DigitValue(line_[at_])) >= 0 && digit < base; ++at_) {
      if (v > (static_cast<uint64_t>(INT64_MAX) - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) saturated = true;
      if (!saturated) v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    if (saturated) v = static_cast<uint64_t>(INT64_MAX);
    *value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    return true;
  }
  // " %c": blanks, then any one character.
  bool Character(char* c) {
    SkipSpace();
    if (at_ >= line_.size()) return false;
    *c = line_[at_++];
    return true;
  }

 private:
  static int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
    return -1;
  }
  void SkipSpace() {
    while (at_ < line_.size() && IsSpace(line_[at_])) ++at_;
  }

  const std::string& line_;
  size_t at_ = 0;
};

// A line ddrescue skips: blank, or a comment ("#" first after blanks).
bool IsSkipped(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t\r\n\v\f");
  return first == std::string::npos || line[first] == '#';
}

// The status line: "%lli %c %d" with a position from 0 on, a known status
// and a pass of 1 or more, or the older form without the pass.
bool IsStatusLine(const std::string& line) {
  LineScan scan(line);
  int64_t pos = 0, pass = 0;
  char status = 0;
  if (!scan.Integer(&pos) || pos < 0 || !scan.Character(&status) || std::strchr("?*/-FG+", status) == nullptr ||
      status == 0)
    return false;
  if (!scan.Integer(&pass)) return true;
  return pass >= 1 && pass <= INT32_MAX;
}

// A block line: "%lli %lli %c", a position from 0 on, a known status and
// a size above 0 (0 only for an empty block at 0). Whatever follows is ignored.
bool ParseBlockLine(const std::string& line, MapBlock* block) {
  LineScan scan(line);
  int64_t pos = 0, size = 0;
  char status = 0;
  if (!scan.Integer(&pos) || !scan.Integer(&size) || !scan.Character(&status)) return false;
  if (pos < 0 || std::strchr("?*/-+", status) == nullptr || status == 0) return false;
  if (size < 0 || (size == 0 && pos != 0)) return false;
  // A block reaching past the largest position ends there, as in ddrescue.
  if (size > INT64_MAX - pos) size = INT64_MAX - pos;
  *block = MapBlock{static_cast<uint64_t>(pos), static_cast<uint64_t>(size), status};
  return true;
}

// The identity comment this program writes: "# sha256 of image: HEX".
constexpr char kIdentityComment[] = "# sha256 of image: ";

std::string IdentityIn(const std::string& line) {
  if (line.compare(0, sizeof kIdentityComment - 1, kIdentityComment) != 0) return std::string();
  std::string hex = line.substr(sizeof kIdentityComment - 1);
  while (!hex.empty() && IsSpace(hex.back())) hex.pop_back();
  return hex;
}

// The sectors of [0, end rounded up to a sector) that are not wholly inside
// a "+" block: those before the map's first block count as never tried.
std::vector<uint32_t> SectorsNotRescued(const std::vector<MapBlock>& blocks, uint64_t end) {
  std::vector<uint32_t> sectors;
  const uint64_t count = (end + kSectorSize - 1) / kSectorSize;
  size_t b = 0;
  for (uint64_t s = 0; s < count; ++s) {
    const uint64_t from = s * kSectorSize, to = from + kSectorSize;
    while (b < blocks.size() && blocks[b].pos + blocks[b].size <= from) ++b;
    bool rescued = true;
    uint64_t covered = from;
    for (size_t k = b; k < blocks.size() && blocks[k].pos < to && rescued; ++k) {
      if (blocks[k].size == 0) continue;
      rescued = blocks[k].status == '+' && blocks[k].pos <= covered;
      covered = blocks[k].pos + blocks[k].size;
    }
    if (!rescued || covered < to) sectors.push_back(static_cast<uint32_t>(s));
  }
  return sectors;
}

}  // namespace

std::string MapPathFor(const std::string& imagePath) { return imagePath + ".map"; }

std::string FormatRescueMap(uint64_t diskBytes, const std::vector<uint32_t>& unreadable, uint64_t lastTried,
                            const std::string& identity) {
  std::string text = "# Mapfile. Created by Diskwright version " DISKWRIGHT_VERSION "\n";
  text += "# Emergency read of a " + std::to_string(diskBytes / 1024) + " kB disk: " +
          std::to_string(unreadable.size()) + (unreadable.size() == 1 ? " unreadable sector\n" : " unreadable sectors\n");
  if (!identity.empty()) text += kIdentityComment + identity + "\n";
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
  for (size_t start = 0; start < text.size();) {
    const size_t newline = text.find('\n', start);
    const size_t end = newline == std::string::npos ? text.size() : newline;
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (IsSkipped(line)) {
      if (map->identity.empty()) map->identity = IdentityIn(line);
      continue;
    }
    if (!statusSeen) {
      if (!IsStatusLine(line)) return -1;
      statusSeen = true;
      continue;
    }
    MapBlock block;
    if (!ParseBlockLine(line, &block)) return -1;
    // Blocks follow each other without a gap or an overlap.
    if (!map->blocks.empty() && block.pos != map->blocks.back().pos + map->blocks.back().size) return -1;
    map->blocks.push_back(block);
  }
  if (map->blocks.empty()) return 0;
  map->firstByte = map->blocks.front().pos;
  map->diskBytes = map->blocks.back().pos + map->blocks.back().size;
  if (map->diskBytes <= kLargestMappedDisk) map->unreadable = SectorsNotRescued(map->blocks, map->diskBytes);
  return 0;
}

int ReadMapText(const std::string& path, std::string* text) {
  text->clear();
  if (RegularFileState(path) != FILE_REGULAR) return -1;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return -1;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text->append(buffer, got);
    if (static_cast<long>(text->size()) > kLargestMapFile) break;
  }
  const bool failed = std::ferror(file) != 0 || static_cast<long>(text->size()) > kLargestMapFile;
  std::fclose(file);
  return failed ? -1 : 0;
}

int ReadRescueMap(const std::string& path, RescueMap* map) {
  *map = RescueMap();
  std::string text;
  if (ReadMapText(path, &text) != 0) return -1;
  return ParseRescueMap(text, map);
}

uint64_t LargestMapText(uint64_t diskBytes) {
  std::vector<uint32_t> alternate;
  for (uint32_t s = 0; s < diskBytes / kSectorSize; s += 2) alternate.push_back(s);
  return FormatRescueMap(diskBytes, alternate, diskBytes, std::string(64, '0')).size();
}

namespace {

bool IsMediumSize(uint64_t bytes) {
  int count = 0;
  const MediumKind* kinds = MediumKinds(&count);
  for (int i = 0; i < count; ++i)
    if (static_cast<uint64_t>(kinds[i].bytes) == bytes) return true;
  return false;
}

// The first `limit` bytes of a regular file and its whole size. 0, or -1.
int ReadFileStart(const std::string& path, uint64_t limit, std::vector<unsigned char>* bytes, uint64_t* size) {
  if (RegularFileState(path) != FILE_REGULAR) return -1;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return -1;
  bytes->assign(static_cast<size_t>(limit), 0);
  const size_t got = std::fread(bytes->data(), 1, bytes->size(), file);
  bytes->resize(got);
  const bool sized = !std::ferror(file) && std::fseek(file, 0, SEEK_END) == 0;
  const long end = sized ? std::ftell(file) : -1;
  std::fclose(file);
  if (end < 0) return -1;
  *size = static_cast<uint64_t>(end);
  return 0;
}

}  // namespace

EarlierMap FindEarlierRead(const std::string& imagePath, EarlierRead* earlier) {
  *earlier = EarlierRead();
  const std::string mapPath = MapPathFor(imagePath);
  if (RegularFileState(mapPath) == FILE_MISSING) return EarlierMap::None;
  RescueMap& map = earlier->map;
  if (ReadRescueMap(mapPath, &map) != 0 || !IsMediumSize(map.diskBytes)) return EarlierMap::Rejected;
  std::vector<unsigned char> area;
  uint64_t size = 0;
  if (ReadFileStart(imagePath, map.diskBytes, &area, &size) != 0) return EarlierMap::None;
  if (size > map.diskBytes && size != map.diskBytes + kTrailerSize) return EarlierMap::Stale;
  if (!map.identity.empty() && map.identity != SectorAreaIdentity(area.data(), area.size())) return EarlierMap::Stale;
  earlier->imageBytes = size;
  // Sectors the image does not hold whole are read again, like unread ones.
  std::vector<uint32_t>& toRead = earlier->toRead;
  const uint32_t held = static_cast<uint32_t>(std::min<uint64_t>(size, map.diskBytes) / kSectorSize);
  const uint32_t sectors = static_cast<uint32_t>(map.diskBytes / kSectorSize);
  for (uint32_t s : map.unreadable)
    if (s < held) toRead.push_back(s);
  for (uint32_t s = held; s < sectors; ++s) toRead.push_back(s);
  return toRead.empty() ? EarlierMap::None : EarlierMap::Usable;
}

size_t EarlierUnreadableSectors(const std::string& imagePath) {
  EarlierRead earlier;
  return FindEarlierRead(imagePath, &earlier) == EarlierMap::Usable ? earlier.toRead.size() : 0;
}

}  // namespace dw
