// SPDX-License-Identifier: MIT
// The 1024-byte description trailer at the end of every image form:
// "[FileVersion 002] [Description <text>\x01] [SectorsPerTrack <n>]" and zeros.
#pragma once

#include <cstdio>
#include <string>

#include "MessageSink.h"

namespace dw {

constexpr int kTrailerSize = 1024;
constexpr int kMaxDescriptionBytes = 255;

// Results of ReadDescriptionTrailer.
enum TrailerResult {
  TRAILER_OK = 0,             // description found, not empty
  TRAILER_UNREADABLE = -1,    // file cannot be opened, or reading it yields no bytes
  TRAILER_NONE = -2,          // no trailer: a raw image
  TRAILER_NEWER = -3,         // format version above 2; IDS_NEWER_VERSION has been shown
  TRAILER_EMPTY = -4,         // trailer found, description empty
};

// Appends a version-2 trailer to the existing file. 0 on success, -1 on
// failure; shows no message. The description is cut to 255 bytes and at its
// first 0x00 or 0x01 byte, which the format cannot carry.
int AppendDescriptionTrailer(const std::string& path, const std::string& description, int sectorsPerTrack);
// The same at the current position of an open stream (its end), flushed.
int AppendDescriptionTrailer(FILE* file, const std::string& description, int sectorsPerTrack);

// Reads the trailer from the last 1024 bytes of the file (from its first byte
// when it is shorter). Always clears `description` and `sectorsPerTrack`
// first. Shows IDS_NEWER_VERSION through `sink` for a newer format version.
int ReadDescriptionTrailer(const std::string& path, std::string* description, int* sectorsPerTrack,
                           MessageSink& sink);
// The same from a file already open for reading (its position is left
// anywhere): an image opened once for everything a job reads of it.
int ReadDescriptionTrailer(FILE* file, std::string* description, int* sectorsPerTrack, MessageSink& sink);

// The trailer block for a description, as AppendDescriptionTrailer writes it.
std::string BuildDescriptionTrailer(const std::string& description, int sectorsPerTrack);

// Interprets a block of up to 1024 bytes the way ReadDescriptionTrailer does
// once it has read them (the file-free half of the reader).
int ParseDescriptionTrailer(const char* block, int length, std::string* description, int* sectorsPerTrack,
                            MessageSink& sink);

// The fields of the current layout (version 2).
struct TrailerFields {
  std::string description;  // empty when there is none
  int sectorsPerTrack = 0;  // 0 when the field is absent
};

// Reads the current layout's fields from block[0, length), the one rule of
// both programs. The text ends at its first zero byte. The description runs
// from "[Description " up to the first 0x01 after it (empty without one); the
// sectors per track is the number after the first "[SectorsPerTrack " behind
// that 0x01, so a description holding that tag cannot change it (without a
// 0x01, the first tag in the whole text).
TrailerFields ParseTrailerFields(const char* block, int length);

// The format version of the file's trailer ("[FileVersion 002]" is 2), or
// 0 when the file ends in none (or cannot be read).
int ReadTrailerVersion(const std::string& path);
// The same from a file already open for reading (its position is left anywhere).
int ReadTrailerVersion(FILE* file);

// True when `block` (the last 1024 bytes of a file) begins like a trailer:
// the file's sector area then ends before it.
bool HasDescriptionTrailer(const char* block, int length);

}  // namespace dw
