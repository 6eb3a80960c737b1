// SPDX-License-Identifier: MIT
// The file system reader on hostile disks: cross-linked clusters, loops in
// the FAT, folders that contain themselves, sizes beyond the disk, names
// with '/', ".." and control characters. A listing ends (libtsk's error or
// a truncated listing), never crashes or hangs; every file's bytes and byte
// runs lie within the disk; every name it would be extracted as is a safe
// name below the target folder. A sector that begins with "BAD!" is taken
// as one that an emergency read lost, so the damage is matched too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FileSystemListing.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

bool SafeName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The largest sector area of a floppy (1680 kB).
  if (size > 1720320) return 0;
  const std::vector<unsigned char> area(data, data + size);
  std::vector<uint32_t> unreadable;
  for (size_t sector = 0; (sector + 1) * 512 <= size; ++sector)
    if (std::memcmp(data + sector * 512, "BAD!", 4) == 0) unreadable.push_back(static_cast<uint32_t>(sector));
  dw::CFileSystemListing listing;
  if (listing.Open(area, unreadable) != dw::FS_OPENED) return 0;
  const std::vector<dw::ImageFile>& files = listing.Files();
  Check(files.size() <= dw::CFileSystemListing::kMaxFiles);
  for (size_t i = 0; i < files.size(); ++i) {
    const dw::ImageFile& file = files[i];
    for (const dw::ByteRun& run : file.runs) Check(run.imageOffset + run.length <= size);
    const std::vector<unsigned char> bytes = listing.ReadFile(file);
    Check(bytes.size() <= size);
    Check(file.directory || bytes.size() == file.size || file.size > size);
    Check(file.parent < static_cast<int>(i));
    bool changed = false;
    for (const std::string& name : listing.SafePath(static_cast<int>(i), &changed)) Check(SafeName(name));
    Check(dw::SafeFileName(file.name) == file.name || changed);
  }
  return 0;
}
