// SPDX-License-Identifier: MIT
// The map of an emergency read, IMAGE.map beside the image, in GNU ddrescue's
// mapfile format, so that ddrescue, ddrescuelog and the other tools of the
// field read it: comment lines ("#"), the status line (current position,
// status character, pass), then one line per block of sectors, "pos size
// status" in hexadecimal bytes from the disk's first byte, "+" for sectors
// read and "-" for unreadable ones. The blocks cover the disk's sector area
// exactly, and a comment line "# sha256 of image: HEX" ties the map to the
// image's sector area as it describes it. A later emergency read into the
// same image reads only the sectors the map does not mark "+". Maps are read
// as ddrescue reads them (ddrescuelog accepts the same files).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dw {

// The map of the image `imagePath`: the image's name with ".map" appended.
std::string MapPathFor(const std::string& imagePath);

// One block line: `size` bytes from byte `pos` with one status character.
struct MapBlock {
  uint64_t pos;
  uint64_t size;
  char status;
};

// What a map says about a disk.
struct RescueMap {
  std::vector<MapBlock> blocks;      // contiguous, as listed
  uint64_t firstByte = 0;            // where the first block begins
  uint64_t diskBytes = 0;            // where the last block ends (0: no blocks)
  std::vector<uint32_t> unreadable;  // sectors below diskBytes not wholly in a "+" block, ascending
                                     // (left empty for a map past any floppy by far)
  std::string identity;              // the SHA-256 of its image's sector area; empty when it names none
};

// The map text of a finished read of a disk of `diskBytes` whose sectors
// `unreadable` (ascending) could not be read; `lastTried` is the byte offset
// of the last sector the read tried (the status line's position);
// `identity` the SHA-256 of the image's sector area (no line when empty).
std::string FormatRescueMap(uint64_t diskBytes, const std::vector<uint32_t>& unreadable, uint64_t lastTried,
                            const std::string& identity = std::string());

// The identity a map names of its image: the SHA-256 of the image's sector
// area, in lower-case hexadecimal (core/SectorAreaIdentity.cpp, built where
// the core hashes: both programs that read disks, not diskhatch).
std::string SectorAreaIdentity(const unsigned char* bytes, size_t count);

// Reads a map text as ddrescue does. 0, or -1 when ddrescue would refuse
// it: no status line ("pos status [pass]", a pass from 1 on) before the
// first block, or a block line that is not "pos size status" with a known
// status, contiguous with the one before. Numbers are C's: 0x hexadecimal,
// a leading 0 octal; anything after the words a line needs is ignored.
int ParseRescueMap(const std::string& text, RescueMap* map);

// The text of the map file `path`. 0, or -1 when it is missing, no regular
// file, unreadable or larger than any map of a floppy.
int ReadMapText(const std::string& path, std::string* text);

// The largest map text of a disk of `diskBytes`: every other sector unreadable.
uint64_t LargestMapText(uint64_t diskBytes);

// Reads and parses the file `path`. 0, or -1 when it is missing, unreadable,
// larger than any map of a floppy, or no map.
int ReadRescueMap(const std::string& path, RescueMap* map);

// The map of an earlier emergency read that a read into `imagePath` can go
// on from, and the sectors still to read: those the map does not mark "+",
// and those past the end of an image left short (as ddrescue leaves one
// whose last sectors it could not read).
struct EarlierRead {
  RescueMap map;
  std::vector<uint32_t> toRead;
  uint64_t imageBytes = 0;  // the image's size, trailer included
};

enum class EarlierMap {
  None,      // no map, or nothing left to read
  Usable,    // a map of this image with sectors left to read
  Rejected,  // a map that ddrescue would refuse, of no floppy, or too large
  Stale,     // a map of another image: the image no longer matches it
};

// Which kind the map beside `imagePath` is; *earlier filled when Usable.
// A map fits when it ends at one of the media kinds' sizes and the image is
// that sector area, with or without a trailer, or shorter; a map naming
// its image's SHA-256 fits only that sector area.
EarlierMap FindEarlierRead(const std::string& imagePath, EarlierRead* earlier);

// The number of sectors an earlier read left to read in `imagePath`: 0
// unless its map is usable.
size_t EarlierUnreadableSectors(const std::string& imagePath);

}  // namespace dw
