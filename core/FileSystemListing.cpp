// SPDX-License-Identifier: MIT
#include "FileSystemListing.h"

#include "TskModule.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cctype>
#include <cstdlib>

namespace dw {

namespace {

// Lists the files of a FAT disk image held in memory and marks what unreadable sectors cost each
// of them. Open copies the image, fills lost sectors of the first FAT from another copy and has
// libtsk walk the result; entries come back through Visit to AddFile, which adds details from the
// raw directory entry. MarkDamage runs last, since it needs the layout, the FAT width, the files'
// runs and the list of restored sectors. Sectors are looked up by binary search, so the list of
// unreadable sectors must be in ascending order.
constexpr uint32_t kEntryBytes = 32;
constexpr uint64_t kFirstEntryInode = 3;  // libtsk's FAT inode of the first entry of the root directory

unsigned Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
// The top byte is made unsigned before its shift, because 0x80 or more moved up by 24 bits would
// not fit a signed int.
uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The time packs the hour above bit 10, the minute in bits 5 to 10 and half the seconds below:
// 0x6B4F gives 13, 26 and 15 * 2, so 13:26:30. A date of 0 means none was recorded.
FatTime DecodeTime(unsigned date, unsigned time) {
  FatTime t;
  if (date == 0) return t;
  t.year = 1980 + (date >> 9);
  t.month = (date >> 5) & 15;
  t.day = date & 31;
  t.hour = time >> 11;
  t.minute = (time >> 5) & 63;
  t.second = (time & 31) * 2;
  // The bit fields can hold more than a calendar allows, such as month 15 or second 62, so the
  // ranges are checked here; the fields stay filled in either way.
  t.valid = t.month >= 1 && t.month <= 12 && t.day >= 1 && t.hour < 24 && t.minute < 60 && t.second < 60;
  return t;
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which a plain char above 0x7F may be, hence the
  // cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The 8.3 name of an entry ("README.TXT"), in lower case where the entry's
// case bits ask for it (Windows NT's "s.txt").
std::string ShortName(const unsigned char* entry) {
  std::string base(reinterpret_cast<const char*>(entry), 8);
  std::string extension(reinterpret_cast<const char*>(entry + 8), 3);
  if (static_cast<unsigned char>(base[0]) == 0x05) base[0] = static_cast<char>(0xE5);  // an E5 name kept as 05
  // Names are padded with spaces. For one that is all spaces the search gives npos, and npos + 1
  // is 0, so everything is erased.
  base.erase(base.find_last_not_of(' ') + 1);
  extension.erase(extension.find_last_not_of(' ') + 1);
  if (entry[12] & 0x08) base = Lower(base);
  if (entry[12] & 0x10) extension = Lower(extension);
  return extension.empty() ? base : base + "." + extension;
}

bool Unreadable(const std::vector<uint32_t>& unreadable, uint64_t sector) {
  return std::binary_search(unreadable.begin(), unreadable.end(), sector);
}

}  // namespace

CFileSystemListing::CFileSystemListing() = default;
CFileSystemListing::~CFileSystemListing() = default;

int CFileSystemListing::Open(const std::vector<unsigned char>& area, const std::vector<uint32_t>& unreadable) {
  // A copy is needed because RestoreFatSectors writes into it; the members reset below keep an
  // earlier Open from showing through.
  area_ = area;
  restoredFatSectors_.clear();
  files_.clear();
  folders_.clear();
  damagedStructures_.clear();
  truncated_ = false;
  problem_.clear();
  const TskModule& module = LoadTskModule();
  if (!module.walk) {
    problem_ = module.problem;
    return FS_UNAVAILABLE;
  }
  // This has to come before the walk, which reads the FAT from area_. A layout that fails here
  // only skips the restoring; the walk still runs, and the second ReadLayout call decides.
  if (ReadLayout() == 0) RestoreFatSectors(unreadable);
  DwTskResult result;
  if (module.walk(area_.data(), area_.size(), &CFileSystemListing::Visit, this, &result) != 0) return FS_NONE;
  problem_ = result.problem;
  fatBits_ = result.fatBits;
  if (!result.opened || ReadLayout() != 0) return FS_NONE;
  typeName_ = result.type;
  if (!result.complete) truncated_ = true;
  MarkDamage(unreadable);
  return FS_OPENED;
}

// The boot sector's layout: where the FATs, the root directory and the
// clusters are. -1 for a boot sector no FAT file system could have.
int CFileSystemListing::ReadLayout() {
  if (area_.size() < 512) return -1;
  const unsigned char* boot = area_.data();
  sectorSize_ = Le16(boot + 11);
  sectorsPerCluster_ = boot[13];
  reservedSectors_ = Le16(boot + 14);
  fatCount_ = boot[16];
  // FAT32 leaves the 16-bit FAT size at offset 22 at zero and keeps a 32-bit one at offset 36.
  fatSectors_ = Le16(boot + 22) ? Le16(boot + 22) : Le32(boot + 36);
  const unsigned rootEntries = Le16(boot + 17);
  // Besides sorting out other sector sizes, this keeps zeros out of the later divisions by cluster
  // size and FAT size.
  if (sectorSize_ != 512 || sectorsPerCluster_ == 0 || fatCount_ == 0 || fatSectors_ == 0) return -1;
  // Rounded up to whole sectors: 224 entries take 7168 bytes, 14 sectors, and 225 take 15. FAT32
  // has 0 here and so no fixed root area.
  rootSectors_ = (rootEntries * kEntryBytes + sectorSize_ - 1) / sectorSize_;
  return 0;
}

// A sector of the first FAT that the read lost is taken from the first
// other copy whose sector was read, so that libtsk follows the chains.
void CFileSystemListing::RestoreFatSectors(const std::vector<uint32_t>& unreadable) {
  for (uint32_t sector : unreadable) {
    if (sector < reservedSectors_ || sector >= reservedSectors_ + fatSectors_) continue;
    for (uint32_t copy = 1; copy < fatCount_; ++copy) {
      // With 1 reserved sector and FATs of 9 sectors, the first FAT is sectors 1 to 9, and sector
      // 3 has its second copy at 12.
      const uint64_t mirror = sector + static_cast<uint64_t>(copy) * fatSectors_;
      // The mirror lies behind the lost sector, so this one bound covers both ends of the copy.
      if (Unreadable(unreadable, mirror) || (mirror + 1) * sectorSize_ > area_.size()) continue;
      std::memcpy(area_.data() + static_cast<uint64_t>(sector) * sectorSize_, area_.data() + mirror * sectorSize_,
                  sectorSize_);
      // Appended in the order of `unreadable`, so this list is ascending too, as the binary
      // searches on it require.
      restoredFatSectors_.push_back(sector);
      break;
    }
  }
}

// `self` is the listing that Open passed to the walk. Once kMaxFiles entries are held, the next
// one is left out and 1 is returned.
int CFileSystemListing::Visit(const DwTskEntry* entry, void* self) {
  CFileSystemListing* listing = static_cast<CFileSystemListing*>(self);
  if (listing->files_.size() >= kMaxFiles) {
    listing->problem_ = "more than " + std::to_string(kMaxFiles) + " entries";
    return 1;
  }
  listing->AddFile(*entry);
  return 0;
}

void CFileSystemListing::AddFile(const DwTskEntry& walked) {
  ImageFile entry;
  const std::string parent = walked.parentPath;
  entry.name = walked.name;
  entry.path = "/" + parent + entry.name;
  const auto folder = folders_.find(parent);
  // The root is never put in folders_, so its entries get parent -1, which ends the climb in
  // SafePath.
  entry.parent = folder == folders_.end() ? -1 : folder->second;
  entry.inode = walked.inode;
  entry.deleted = walked.deleted != 0;
  entry.directory = walked.directory != 0;
  ReadEntry(&entry);
  // The attributes come from ReadEntry, so this test cannot move above that call.
  if (entry.attributes & FAT_VOLUME) return;  // the volume label, not a file
  entry.size = entry.directory ? 0 : walked.size;
  for (size_t i = 0; i < walked.runCount; ++i)
    entry.runs.push_back(ByteRun{walked.runs[i].fileOffset, walked.runs[i].imageOffset, walked.runs[i].length});
  // The key has the form of a parentPath, such as "DOCS/SUB/", and the value is the index that the
  // push_back below gives this entry.
  if (entry.directory) folders_[entry.path.substr(1) + "/"] = static_cast<int>(files_.size());
  files_.push_back(entry);
}

// The entry's own bytes: attributes, 8.3 name, times and first cluster.
// libtsk numbers a FAT entry by its place after the root directory's start.
void CFileSystemListing::ReadEntry(ImageFile* file) const {
  if (file->inode < kFirstEntryInode) return;
  const uint64_t firstSector = reservedSectors_ + static_cast<uint64_t>(fatCount_) * fatSectors_;
  const uint64_t perSector = sectorSize_ / kEntryBytes;
  const uint64_t index = file->inode - kFirstEntryInode;
  // With the root directory at sector 19 and 16 entries per sector, inode 20 is index 17: sector
  // 20, second entry, byte 20 * 512 + 32 = 10272.
  const uint64_t offset = (firstSector + index / perSector) * sectorSize_ + (index % perSector) * kEntryBytes;
  if (offset + kEntryBytes > area_.size()) return;
  const unsigned char* entry = area_.data() + offset;
  file->entryOffset = offset;
  file->attributes = entry[11];
  file->shortName = ShortName(entry);
  // Deleting a file overwrites the first character of its 8.3 name with 0xE5, so the real one is
  // lost and '_' takes its place.
  if (file->deleted && !file->shortName.empty() && static_cast<unsigned char>(file->shortName[0]) == 0xE5)
    file->shortName[0] = '_';
  file->created = DecodeTime(Le16(entry + 16), Le16(entry + 14));
  // FAT keeps only a date for the last access, so the time of day is passed as 0.
  file->accessed = DecodeTime(Le16(entry + 18), 0);
  file->modified = DecodeTime(Le16(entry + 24), Le16(entry + 22));
  file->firstCluster = Le16(entry + 26) | (fatBits_ == 32 ? Le16(entry + 20) << 16 : 0);
}

void CFileSystemListing::MarkDamage(const std::vector<uint32_t>& unreadable) {
  damagedStructures_.clear();
  for (ImageFile& file : files_) MarkFile(&file, unreadable);
  const uint64_t dataStart = reservedSectors_ + static_cast<uint64_t>(fatCount_) * fatSectors_ + rootSectors_;
  for (uint32_t sector : unreadable) {
    // The list is ascending, so every sector after this one is in the data area too, where
    // MarkFile accounts for the damage.
    if (sector >= dataStart) break;
    const std::string what = StructureOf(sector);
    DamagedStructure* last = damagedStructures_.empty() ? nullptr : &damagedStructures_.back();
    const bool restored = std::binary_search(restoredFatSectors_.begin(), restoredFatSectors_.end(), sector);
    // Neighbouring sectors of one structure with the same outcome are joined: lost sectors 3, 4
    // and 5 of a FAT become one record of 3 sectors.
    if (last && last->what == what && last->restored == restored && last->firstSector + last->sectors == sector) {
      ++last->sectors;
      continue;
    }
    damagedStructures_.push_back(DamagedStructure{sector, 1, what, restored});
  }
}

std::string CFileSystemListing::StructureOf(uint32_t sector) const {
  if (sector == 0) return "boot sector";
  if (sector < reservedSectors_) return "reserved sectors";
  // With 1 reserved sector and two FATs of 9, sector 12 gives 11 / 9 = 1, "FAT 2", and sector 19
  // gives 2, which is past the FATs.
  const uint32_t fat = (sector - reservedSectors_) / (fatSectors_ ? fatSectors_ : 1);
  if (fat < fatCount_) return "FAT " + std::to_string(fat + 1);
  return "root directory";
}

void CFileSystemListing::MarkFile(ImageFile* file, const std::vector<uint32_t>& unreadable) const {
  file->damage = 0;
  file->damagedBytes = 0;
  uint64_t covered = 0;
  const uint64_t firstClusterSector = reservedSectors_ + static_cast<uint64_t>(fatCount_) * fatSectors_ + rootSectors_;
  const uint64_t clusterBytes = static_cast<uint64_t>(sectorsPerCluster_) * sectorSize_;
  for (const ByteRun& run : file->runs) {
    covered += run.length;
    for (uint64_t at = run.imageOffset; at < run.imageOffset + run.length;) {
      const uint64_t sector = at / sectorSize_;
      // A run is cut at sector borders so that only its own bytes count: 700 bytes from offset
      // 10240 are checked as 512 and 188.
      const uint64_t end = std::min(run.imageOffset + run.length, (sector + 1) * sectorSize_);
      if (Unreadable(unreadable, sector)) {
        file->damage |= DAMAGE_DATA;
        file->damagedBytes += end - at;
      }
      at = end;
    }
    // A deleted file's clusters are no chain: libtsk takes them as contiguous.
    if (file->deleted) continue;
    const uint64_t firstSector = run.imageOffset / sectorSize_;
    // A run in front of the first cluster, such as a fixed root directory, has no FAT entry to
    // check.
    if (firstSector < firstClusterSector) continue;
    const uint64_t firstByte = (firstSector - firstClusterSector) * sectorSize_;
    // Starts at the border of the cluster that holds the run's first byte; data clusters are
    // numbered from 2. With 1024-byte clusters, 1000 bytes from 1536 touch offsets 1024 and 2048,
    // clusters 3 and 4.
    for (uint64_t b = firstByte / clusterBytes * clusterBytes; b < firstByte + run.length; b += clusterBytes)
      if (FatEntryUnreadable(static_cast<uint32_t>(b / clusterBytes + 2), unreadable)) file->damage |= DAMAGE_FAT;
  }
  if (!file->directory && covered < file->size) {
    file->damage |= DAMAGE_MISSING;
    // Bytes that no run covers count as damaged: a size of 5000 with 4096 covered adds 904.
    file->damagedBytes += file->size - covered;
  }
  if (file->entryOffset && Unreadable(unreadable, file->entryOffset / sectorSize_)) file->damage |= DAMAGE_ENTRY;
}

// True when a sector of the first FAT that holds `cluster`'s entry is
// unreadable and could not be taken from another copy (libtsk follows the
// first FAT).
bool CFileSystemListing::FatEntryUnreadable(uint32_t cluster, const std::vector<uint32_t>& unreadable) const {
  // A 12-bit entry can straddle two sectors: cluster 341 starts at byte 341 * 12 / 8 = 511 and
  // ends in byte 512, so both bytes' sectors are checked.
  const uint64_t first = static_cast<uint64_t>(cluster) * fatBits_ / 8;
  const uint64_t last = first + (fatBits_ == 12 ? 1 : fatBits_ / 8 - 1);
  for (uint64_t byte = first; byte <= last; ++byte) {
    const uint64_t sector = reservedSectors_ + byte / sectorSize_;
    if (Unreadable(unreadable, sector) && !std::binary_search(restoredFatSectors_.begin(), restoredFatSectors_.end(), sector))
      return true;
  }
  return false;
}

std::vector<unsigned char> CFileSystemListing::ReadFile(const ImageFile& file) const {
  // A size beyond the whole disk is no file's: the bytes stop there.
  std::vector<unsigned char> bytes(file.directory ? 0 : std::min<uint64_t>(file.size, area_.size()), 0);
  for (const ByteRun& run : file.runs) {
    // Skipping such a run also keeps the subtraction below from wrapping around. Bytes that no run
    // covers stay zero.
    if (run.fileOffset >= bytes.size()) continue;
    const uint64_t count = std::min<uint64_t>(run.length, bytes.size() - run.fileOffset);
    std::memcpy(bytes.data() + run.fileOffset, area_.data() + run.imageOffset, count);
  }
  return bytes;
}

std::string SafeFileName(const std::string& name) {
  std::string safe;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    safe += (u < 0x20 || u == 0x7F || c == '/') ? '_' : c;
  }
  // "." and ".." would name folders, so they become "_" and "__"; an empty name becomes "_".
  if (safe.empty() || safe == "." || safe == "..") safe = std::string(safe.empty() ? 1 : safe.size(), '_');
  return safe;
}

// Climbs from the entry to the root and puts each name in front, so the outermost folder comes
// first. `changed` is only ever raised, so the caller sets it to false beforehand. An index out of
// range gives an empty list.
std::vector<std::string> CFileSystemListing::SafePath(int index, bool* changed) const {
  std::vector<std::string> names;
  if (index < 0 || static_cast<size_t>(index) >= files_.size()) return names;
  for (int at = index; at >= 0; at = files_[at].parent) {
    if (files_[at].parent >= at) return {};  // a folder comes before its files: anything else is no tree
    const std::string safe = SafeFileName(files_[at].name);
    *changed = *changed || safe != files_[at].name;
    names.insert(names.begin(), safe);
  }
  return names;
}

std::string CFileSystemListing::LibraryVersion() {
  const TskModule& module = LoadTskModule();
  return module.version ? module.version() : "";
}

std::string CFileSystemListing::NoFileSystemText() const {
  if (area_.size() < 512) return "no boot sector";
  const unsigned char* boot = area_.data();
  char text[96];
  // The two signature bytes are printed in disk order, so the usual boot signature reads 0x55AA.
  std::snprintf(text, sizeof text, "boot sector signature 0x%02X%02X, media byte 0x%02X", boot[510], boot[511],
                boot[21]);
  return text;
}

}  // namespace dw
