// SPDX-License-Identifier: MIT
// Whether the disk in a drive was changed since a moment: a virtual floppy
// file replaced or rewritten (and left alone since the last poll, so that a
// file still being written is not read half new); a floppy drive whose disk-change line was seen
// and that holds a disk again; another block device (a USB drive) that was
// seen without its medium and has one again.
#pragma once

#include <cstdint>
#include <string>

namespace dw {

class CDiskChangeWatch {
 public:
  // From now on, for the drive's device or file `path`.
  void Start(const std::string& path);
  // True once the disk was changed since Start (polled; cheap enough to
  // call twice a second).
  bool Changed();

 private:
  struct FileIdentity {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modified = 0;
    bool exists = false;
    bool operator==(const FileIdentity& o) const {
      return device == o.device && inode == o.inode && size == o.size && modified == o.modified && exists == o.exists;
    }
    bool operator!=(const FileIdentity& o) const { return !(*this == o); }
  };
  static FileIdentity IdentityOf(const std::string& path);
  bool FloppyChanged();
  bool MediumBack();

  std::string path_;
  FileIdentity start_;
  FileIdentity last_;  // at the last poll
  bool blockDevice_ = false;
  bool floppy_ = false;
  bool sawNoMedium_ = false;
};

}  // namespace dw
