// SPDX-License-Identifier: MIT
// The fixity files of a batch's folder: manifest-sha256.txt in the format
// of sha256sum -c, and for a bag (RFC 8493, BagIt 1.0) bagit.txt,
// bag-info.txt with the session's dates and counts, manifest-md5.txt and
// the tag manifests. Each file is written whole under a new name and takes
// its place once synced, so that a crash leaves the old one or the new one.
// Files that did not change keep the checksums the manifests already hold;
// only the ones named as changed are read again.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MessageSink.h"

namespace dw {

struct FileFixity {
  std::string sha256;
  std::string md5;
  uint64_t size = 0;
};

// What bag-info.txt tells besides the payload's size.
struct BagInfo {
  std::string baggingDate;     // YYYY-MM-DD
  std::string sessionStarted;  // YYYY-MM-DDTHH:MM:SSZ
  std::string sessionUpdated;
  std::string software;        // "diskwright 1.5.2"
  long listed = 0, done = 0, withLosses = 0, skipped = 0, failed = 0, notRead = 0;
};

// The whole file at `path` (read without stdio's streams of C++, which the
// Windows programs' oldest systems lack). 0, or -1 with errno set.
int ReadWholeFile(const std::string& path, std::string* text);

class CBagItWriter {
 public:
  // `folder` is the batch's folder; `bag` makes it a bag, its payload under data/.
  CBagItWriter(const std::string& folder, bool bag);

  // Where a payload file `name` lies, relative to the folder ("data/NAME" in a bag).
  std::string PayloadPath(const std::string& name) const { return bag_ ? "data/" + name : name; }

  // Takes the checksums the folder's manifests hold now.
  void LoadManifests();

  // The payload is exactly `paths` (relative to the folder); those in
  // `changed`, and those no manifest names, are read and checked afresh.
  // 0, or -1 after the message of a file that cannot be read.
  int SetPayload(const std::vector<std::string>& paths, const std::set<std::string>& changed, MessageSink& sink);

  // Writes the manifests, and for a bag its other files. 0, or -1 after its message.
  int Write(const BagInfo& info, MessageSink& sink);

  static std::string ManifestText(const std::map<std::string, FileFixity>& files, bool md5);
  static std::string BagItText();
  static std::string BagInfoText(const BagInfo& info, uint64_t octets, size_t streams);
  // The SHA-256 of a file, and its MD5 when `md5`; 0, or -1 with errno set.
  static int FixityOf(const std::string& path, FileFixity* fixity, bool md5 = true);

 private:
  int WriteFile(const std::string& name, const std::string& text, MessageSink& sink);
  std::map<std::string, FileFixity> ReadManifest(const std::string& name) const;

  std::string folder_;
  bool bag_;
  std::map<std::string, FileFixity> known_;    // from the manifests
  std::map<std::string, FileFixity> payload_;  // what the manifests will name
};

}  // namespace dw
