// SPDX-License-Identifier: MIT
// The files of a FAT file system on a disk image, as the Sleuth Kit's libtsk
// reads them from the decoded sector area in memory (its external image
// interface: no temporary file; libtsk's walk is the module of TskWalk.h). Each file keeps its byte runs in the sector
// area, so the unreadable sectors of an emergency read's map can be matched
// to the files they hit, and a file can be copied out with zeros where its
// sectors were lost.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct DwTskEntry;

namespace dw {

// Where a piece of a file lies: `length` bytes from `fileOffset` in the
// file, at `imageOffset` in the sector area.
struct ByteRun {
  uint64_t fileOffset = 0;
  uint64_t imageOffset = 0;
  uint64_t length = 0;
};

// A FAT date and time, as the directory entry holds it (local time, no zone).
struct FatTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool valid = false;
};

// FAT directory entry attributes.
enum FatAttribute : unsigned {
  FAT_READ_ONLY = 0x01,
  FAT_HIDDEN = 0x02,
  FAT_SYSTEM = 0x04,
  FAT_VOLUME = 0x08,
  FAT_DIRECTORY = 0x10,
  FAT_ARCHIVE = 0x20,
};

// What damage hit a file (a bit set).
enum FileDamage : unsigned {
  DAMAGE_DATA = 1,     // a sector of its own bytes is unreadable
  DAMAGE_FAT = 2,      // a FAT sector with an entry of its cluster chain
  DAMAGE_ENTRY = 4,    // the sector of its directory entry
  DAMAGE_MISSING = 8,  // its cluster chain ends before its size
};

struct ImageFile {
  std::string path;       // from the root, '/'-separated, long names: "/Docs/Report 1994.txt"
  std::string name;       // its own name (which a hostile disk may give a '/')
  int parent = -1;        // the index of its folder in Files(), -1 for the root
  std::string shortName;  // the 8.3 name of its entry ("REPORT~1.TXT")
  bool directory = false;
  bool deleted = false;   // an unallocated entry
  uint64_t size = 0;      // the entry's size (0 for a directory)
  FatTime modified, created;
  FatTime accessed;       // a date only
  unsigned attributes = 0;       // FatAttribute bits
  uint32_t firstCluster = 0;
  uint64_t inode = 0;            // libtsk's address of the entry
  uint64_t entryOffset = 0;      // of its directory entry in the sector area; 0: unknown
  std::vector<ByteRun> runs;     // its bytes (a directory: its clusters), in file order
  unsigned damage = 0;           // FileDamage bits, after MarkDamage
  uint64_t damagedBytes = 0;     // bytes in unreadable sectors or beyond its chain
};

// An unreadable sector of the file system's own structures.
struct DamagedStructure {
  uint32_t firstSector = 0;
  uint32_t sectors = 0;
  std::string what;  // "boot sector", "FAT 1", "root directory"
  bool restored = false;  // a sector of the first FAT, read from another copy
};

// Results of CFileSystemListing::Open.
enum FileSystemResult {
  FS_OPENED = 0,
  FS_NONE = -1,         // no FAT file system: NoFileSystemText says what was found
  FS_UNAVAILABLE = -2,  // libtsk's module cannot be loaded: Problem says why
};

// A name of a disk as a safe Linux file name: no '/', no control
// characters, never "", "." or ".." ("_", "__" instead). Unchanged when it
// already is one.
std::string SafeFileName(const std::string& name);

class CFileSystemListing {
 public:
  CFileSystemListing();
  ~CFileSystemListing();
  CFileSystemListing(const CFileSystemListing&) = delete;
  CFileSystemListing& operator=(const CFileSystemListing&) = delete;

  // Opens the file system of `area` and lists its files, deleted ones
  // included; `unreadable` (ascending sector numbers, from the image's map)
  // marks the files and the file system's own structures they hit. A FAT
  // sector lost in the first FAT is read from another copy where that one
  // was read. A FileSystemResult. A listing that libtsk could not finish is
  // kept as far as it got: Truncated().
  int Open(const std::vector<unsigned char>& area, const std::vector<uint32_t>& unreadable = {});

  // The bytes of `file` as the sector area holds them: exactly `size`
  // bytes (never more than the whole disk), zeros where its chain does not
  // reach.
  std::vector<unsigned char> ReadFile(const ImageFile& file) const;

  const std::vector<ImageFile>& Files() const { return files_; }
  const std::vector<DamagedStructure>& DamagedStructures() const { return damagedStructures_; }
  std::string TypeName() const { return typeName_; }  // "FAT12"
  bool Truncated() const { return truncated_; }
  std::string Problem() const { return problem_; }  // what libtsk reported, if anything
  uint32_t SectorSize() const { return sectorSize_; }

  // For FS_NONE: what the first sector holds ("boot sector signature 0x0000,
  // media byte 0x00").
  std::string NoFileSystemText() const;

  // The names from the root to the file `index` of Files(), each a safe
  // Linux file name (SafeFileName); `changed` is set when one had to be
  // changed. Empty when the chain of folders is no tree.
  std::vector<std::string> SafePath(int index, bool* changed) const;

  // The version of libtsk in use ("4.11.1").
  static std::string LibraryVersion();

  // More entries than any floppy holds: the listing is truncated there.
  static constexpr size_t kMaxFiles = 65536;

 private:
  int ReadLayout();
  void RestoreFatSectors(const std::vector<uint32_t>& unreadable);
  void MarkDamage(const std::vector<uint32_t>& unreadable);
  static int Visit(const DwTskEntry* entry, void* self);
  void AddFile(const DwTskEntry& entry);
  void ReadEntry(ImageFile* file) const;
  void MarkFile(ImageFile* file, const std::vector<uint32_t>& unreadable) const;
  bool FatEntryUnreadable(uint32_t cluster, const std::vector<uint32_t>& unreadable) const;
  std::string StructureOf(uint32_t sector) const;

  std::map<std::string, int> folders_;  // a folder's path with its '/' -> its index
  std::vector<unsigned char> area_;  // the sector area, with the FAT restored where it could be
  std::vector<ImageFile> files_;
  std::vector<DamagedStructure> damagedStructures_;
  std::string typeName_;
  std::string problem_;
  bool truncated_ = false;
  // The layout from the boot sector, in sectors.
  uint32_t sectorSize_ = 512;
  uint32_t sectorsPerCluster_ = 1;
  uint32_t reservedSectors_ = 0;
  uint32_t fatCount_ = 0;
  uint32_t fatSectors_ = 0;
  uint32_t rootSectors_ = 0;
  uint32_t fatBits_ = 12;
  std::vector<uint32_t> restoredFatSectors_;
};

}  // namespace dw
