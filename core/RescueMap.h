// SPDX-License-Identifier: MIT
// The map of an emergency read, IMAGE.map beside the image, in GNU ddrescue's
// mapfile format, so that ddrescue, ddrescuelog and the other tools of the
// field read it: comment lines ("#"), the status line (current position,
// status character, pass), then one line per block of sectors, "pos size
// status" in hexadecimal bytes from the disk's first byte, "+" for sectors
// read and "-" for unreadable ones. The blocks cover the disk's sector area
// exactly. A later emergency read into the same image reads only the sectors
// the map does not mark "+".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dw {

// The map of the image `imagePath`: the image's name with ".map" appended.
std::string MapPathFor(const std::string& imagePath);

// What a map says about a disk.
struct RescueMap {
  uint64_t diskBytes = 0;           // the sector area it covers
  std::vector<uint32_t> unreadable;  // sectors not marked "+", ascending
};

// The map text of a finished read of a disk of `diskBytes` whose sectors
// `unreadable` (ascending) could not be read; `lastTried` is the byte offset
// of the last sector the read tried (the status line's position).
std::string FormatRescueMap(uint64_t diskBytes, const std::vector<uint32_t>& unreadable, uint64_t lastTried);

// Reads a map text. 0, or -1 when it is no map of whole 512-byte sectors
// from the disk's start on (a status line, then contiguous blocks from 0
// with known status characters), or covers more than any floppy by far.
int ParseRescueMap(const std::string& text, RescueMap* map);

// Reads and parses the file `path`. 0, or -1 when it is missing, unreadable,
// larger than any map of a floppy, or no map.
int ReadRescueMap(const std::string& path, RescueMap* map);

// The number of sectors an earlier emergency read into the image `imagePath`
// could not read, as its map says: 0 when there is no map, or none that fits
// the image (a map of a whole disk of one of the media kinds, and an image
// of exactly that sector area, with or without its trailer).
size_t EarlierUnreadableSectors(const std::string& imagePath);

}  // namespace dw
