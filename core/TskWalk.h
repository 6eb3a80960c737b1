// SPDX-License-Identifier: MIT
// The Sleuth Kit's walk over a FAT file system in memory, behind a C
// interface: the one piece of the file listing that uses libtsk. It is a
// module of its own (diskwright-tsk.so), loaded when files are listed, so
// that no other run of the program loads libtsk and the forty libraries it
// brings along (image formats, HTTP, crypto): a floppy job starts as fast as
// before. Fed the decoded sector area from memory through libtsk's external
// image interface; no temporary file.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

struct DwTskRun {
  uint64_t fileOffset;   // in the file
  uint64_t imageOffset;  // in the sector area
  uint64_t length;
};

// One entry of the walk, valid during the call only.
struct DwTskEntry {
  const char* name;        // its name, long where it has one (UTF-8)
  const char* parentPath;  // its folder from the root, "" or "DOCS/SUB/"
  uint64_t inode;          // libtsk's address of its directory entry
  int deleted;             // an unallocated entry
  int directory;
  uint64_t size;  // as its entry (libtsk) says
  const DwTskRun* runs;
  size_t runCount;
};

// Called for each entry: 0 goes on, anything else stops the walk.
typedef int (*DwTskVisit)(const DwTskEntry* entry, void* context);

struct DwTskResult {
  int opened;          // a FAT file system was found
  int complete;        // the walk went through the whole tree
  unsigned fatBits;    // 12, 16 or 32
  char type[16];       // "FAT12"
  char problem[256];   // what libtsk reported, if anything
};

// Walks the FAT file system of the `size` bytes at `area`, folders before
// their files, deleted entries included, libtsk's virtual files and the
// folders' own "." and ".." left out. 0; -1 when libtsk is out of memory.
int DwTskWalkFat(const unsigned char* area, uint64_t size, DwTskVisit visit, void* context, DwTskResult* result);
typedef int (*DwTskWalkFatFunction)(const unsigned char*, uint64_t, DwTskVisit, void*, DwTskResult*);

// The version of libtsk ("4.11.1").
const char* DwTskVersion(void);
typedef const char* (*DwTskVersionFunction)(void);
}
