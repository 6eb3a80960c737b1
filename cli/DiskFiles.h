// SPDX-License-Identifier: MIT
// The files on an image's disk for --list and --extract: the image (.img,
// .imz or .exe) read and decoded once, into memory, its file system listed
// from there, and the unreadable sectors of its map (IMAGE.map, when one
// fits the image) matched to the files.
#pragma once

#include <string>
#include <vector>

#include "FileSystemListing.h"
#include "MessageSink.h"

namespace dw {

struct DiskFiles {
  std::vector<unsigned char> area;  // the sector area, decoded
  CFileSystemListing listing;       // of a copy of `area`
  bool fileSystem = false;          // a FAT file system was found
  bool mapped = false;              // the image's map was matched to the files
  std::vector<uint32_t> unreadable; // the map's unreadable sectors
};

// Loads `imagePath` into `files`. 0, or -1 when the image cannot be read
// (shown on `sink`). A disk without a FAT file system is no failure: 0 with
// fileSystem false.
int LoadDiskFiles(const std::string& imagePath, MessageSink& sink, DiskFiles* files);

// "1994-03-12 10:22:04", or empty for a time the entry does not hold.
std::string FatTimeText(const FatTime& time, char separator = ' ');

}  // namespace dw
