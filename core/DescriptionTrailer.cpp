// SPDX-License-Identifier: MIT
#include "DescriptionTrailer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FileChecks.h"
#include "Messages.h"

namespace dw {

namespace {

// Builds, appends and reads the 1024-byte text block that closes an image file. Writing goes
// through BuildDescriptionTrailer, which fixes the block's size; reading fetches the last 1024
// bytes and hands them to ParseDescriptionTrailer, which picks the layout by version and leaves
// version 2 to ParseTrailerFields. The overloads that take a path open and close the file around
// the work, while those that take a stream leave it open for the caller. Failures come back as
// return values; a message is shown only for a version above 2.
constexpr char kVersionTag[] = "[FileVersion ";
constexpr char kDescriptionTag[] = "[Description ";
constexpr char kSectorsTag[] = "[SectorsPerTrack ";
// sizeof counts the literal's closing zero byte, which the block does not hold behind a tag, so
// each length drops it.
constexpr size_t kVersionTagLength = sizeof kVersionTag - 1;       // 13
constexpr size_t kDescriptionTagLength = sizeof kDescriptionTag - 1;  // 13
constexpr size_t kSectorsTagLength = sizeof kSectorsTag - 1;       // 17
constexpr char kDescriptionEnd = '\x01';
constexpr int kNumberLimit = 1000000000;

// The description as the format can carry it: at most 255 bytes, ending
// before any 0x00 or 0x01 byte (the reader would end it there anyway).
std::string StorableDescription(const std::string& description) {
  size_t length = 0;
  while (length < description.size() && length < static_cast<size_t>(kMaxDescriptionBytes) &&
         description[length] != '\0' && description[length] != kDescriptionEnd)
    ++length;
  return description.substr(0, length);
}

// First occurrence of `tag` within block[from, length), or -1.
long FindTag(const char* block, long length, long from, const char* tag, size_t tagLength) {
  // The end of the tag is tested before the compare, so memcmp stays inside `length` and a tag cut
  // off by the end is no match.
  for (long i = from; i + static_cast<long>(tagLength) <= length; ++i)
    if (std::memcmp(block + i, tag, tagLength) == 0) return i;
  return -1;
}

// Leading decimal digits of block[from, length), as atoi reads them.
int LeadingNumber(const char* block, long length, long from) {
  long i = from;
  while (i < length && (block[i] == ' ' || block[i] == '\t')) ++i;
  bool negative = false;
  // Only one sign is taken: "-5" reads as -5, but "--5" stops at the second sign and reads as 0.
  if (i < length && (block[i] == '+' || block[i] == '-')) negative = block[i++] == '-';
  // Bounded before it grows, so it never overflows where long is 32 bits: a
  // longer number reads as kNumberLimit, far beyond any sectors-per-track
  // or version.
  int value = 0;
  for (; i < length && block[i] >= '0' && block[i] <= '9'; ++i) {
    const int digit = block[i] - '0';
    // For digit 7 the bound is (1000000000 - 7) / 10 = 99999999: that value still grows to
    // 999999997, while 100000000 returns the limit.
    if (value > (kNumberLimit - digit) / 10) return negative ? -kNumberLimit : kNumberLimit;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // namespace

std::string BuildDescriptionTrailer(const std::string& description, int sectorsPerTrack) {
  std::string text = "[FileVersion 002] [Description ";
  text += StorableDescription(description);
  text += kDescriptionEnd;
  text += FormatText("] [SectorsPerTrack %d]", {sectorsPerTrack});
  // The longest text, 31 + 255 + 1 bytes and the sectors field, stays far below 1024, so this pads
  // with zeros and cuts nothing.
  text.resize(kTrailerSize, '\0');
  return text;
}

int AppendDescriptionTrailer(const std::string& path, const std::string& description, int sectorsPerTrack) {
  std::string block = BuildDescriptionTrailer(description, sectorsPerTrack);
  // "r+b" keeps the existing content and fails when the file is missing, so no file is created
  // here.
  FILE* file = std::fopen(path.c_str(), "r+b");
  if (!file) return -1;
  int result = 0;
  if (std::fseek(file, 0, SEEK_END) != 0) result = -1;
  if (result == 0 && std::fwrite(block.data(), 1, block.size(), file) != block.size()) result = -1;
  // Closing writes out what the stream still buffers, so its failure counts as a failed append; it
  // runs after an earlier error too, to release the stream.
  if (std::fclose(file) != 0) result = -1;
  return result;
}

int AppendDescriptionTrailer(FILE* file, const std::string& description, int sectorsPerTrack) {
  std::string block = BuildDescriptionTrailer(description, sectorsPerTrack);
  if (std::fwrite(block.data(), 1, block.size(), file) != block.size()) return -1;
  // Flushing brings a delayed write error to light now, while the stream stays open.
  return std::fflush(file) == 0 ? 0 : -1;
}

bool HasDescriptionTrailer(const char* block, int length) {
  return length >= static_cast<int>(kVersionTagLength) && std::memcmp(block, kVersionTag, kVersionTagLength) == 0;
}

TrailerFields ParseTrailerFields(const char* block, int length) {
  TrailerFields fields;
  if (length <= 0) return fields;
  const void* zero = std::memchr(block, '\0', static_cast<size_t>(length));
  const long end = zero ? static_cast<const char*>(zero) - block : length;

  long sectorsFrom = 0;
  const long tag = FindTag(block, end, 0, kDescriptionTag, kDescriptionTagLength);
  if (tag >= 0) {
    // In "[FileVersion 002] [Description Disk", followed by 0x01, the tag is at 18, the text
    // starts at 31, the marker is at 35 and the search for the sectors tag begins at 36.
    const long start = tag + static_cast<long>(kDescriptionTagLength);
    // FindTag matched the whole tag before `end`, so `start` is at most `end` and the size cannot
    // go negative.
    const void* marker = std::memchr(block + start, kDescriptionEnd, static_cast<size_t>(end - start));
    if (marker) {
      const long markerAt = static_cast<const char*>(marker) - block;
      fields.description.assign(block + start, static_cast<size_t>(markerAt - start));
      sectorsFrom = markerAt + 1;
    }
  }
  const long sectors = FindTag(block, end, sectorsFrom, kSectorsTag, kSectorsTagLength);
  if (sectors >= 0) fields.sectorsPerTrack = LeadingNumber(block, end, sectors + static_cast<long>(kSectorsTagLength));
  return fields;
}

int ParseDescriptionTrailer(const char* block, int length, std::string* description, int* sectorsPerTrack,
                            MessageSink& sink) {
  description->clear();
  *sectorsPerTrack = 0;
  if (length <= 0) return TRAILER_UNREADABLE;
  // The reader works on a zeroed 1024-byte buffer; bytes past what was read are zero.
  char buffer[kTrailerSize + 1] = {};
  std::memcpy(buffer, block, static_cast<size_t>(length < kTrailerSize ? length : kTrailerSize));
  const long size = kTrailerSize;

  // The compare runs on the padded buffer, so a block shorter than the tag is still compared
  // within bounds and gives TRAILER_NONE.
  if (std::memcmp(buffer, kVersionTag, kVersionTagLength) != 0) return TRAILER_NONE;

  int version = LeadingNumber(buffer, size, kVersionTagLength);
  if (version > 2) {
    sink.ShowMessage(IDS_NEWER_VERSION, MessageText(IDS_NEWER_VERSION), MsgIcon::Exclamation, MsgButtons::Ok);
    return TRAILER_NEWER;
  }

  // A version below 1 takes neither branch, so the description stays empty and the result is
  // TRAILER_EMPTY.
  if (version == 1) {
    // Zero-terminated from offset 32; the buffer's extra byte keeps it bounded.
    description->assign(buffer + 32);
  } else if (version == 2) {
    TrailerFields fields = ParseTrailerFields(buffer, kTrailerSize);
    description->swap(fields.description);
    *sectorsPerTrack = fields.sectorsPerTrack;
  }

  return description->empty() ? TRAILER_EMPTY : TRAILER_OK;
}

int ReadDescriptionTrailer(const std::string& path, std::string* description, int* sectorsPerTrack,
                           MessageSink& sink) {
  description->clear();
  *sectorsPerTrack = 0;
  // Only a regular file can hold an image (a pipe would not even open).
  if (RegularFileState(path) != FILE_REGULAR) return TRAILER_UNREADABLE;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return TRAILER_UNREADABLE;
  const int result = ReadDescriptionTrailer(file, description, sectorsPerTrack, sink);
  std::fclose(file);
  return result;
}

int ReadDescriptionTrailer(FILE* file, std::string* description, int* sectorsPerTrack, MessageSink& sink) {
  description->clear();
  *sectorsPerTrack = 0;
  // A file shorter than 1024 bytes makes the seek fail: reading starts at its first byte.
  if (std::fseek(file, -kTrailerSize, SEEK_END) != 0) std::rewind(file);
  char block[kTrailerSize] = {};
  const size_t got = std::fread(block, 1, sizeof block, file);
  // A short read sets the stream's end-of-file flag; clearing it lets the caller go on with the
  // same stream.
  std::clearerr(file);
  if (got == 0) return TRAILER_UNREADABLE;
  return ParseDescriptionTrailer(block, static_cast<int>(got), description, sectorsPerTrack, sink);
}

int ReadTrailerVersion(const std::string& path) {
  if (RegularFileState(path) != FILE_REGULAR) return 0;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return 0;
  const int version = ReadTrailerVersion(file);
  std::fclose(file);
  return version;
}

int ReadTrailerVersion(FILE* file) {
  char block[kTrailerSize + 1] = {};
  // When the seek fails, as on a file shorter than 1024 bytes, `got` stays 0,
  // HasDescriptionTrailer refuses the block and the version is 0.
  const bool positioned = std::fseek(file, -kTrailerSize, SEEK_END) == 0;
  const size_t got = positioned ? std::fread(block, 1, kTrailerSize, file) : 0;
  std::clearerr(file);
  if (!HasDescriptionTrailer(block, static_cast<int>(got))) return 0;
  return LeadingNumber(block, kTrailerSize, kVersionTagLength);
}

}  // namespace dw
