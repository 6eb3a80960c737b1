// SPDX-License-Identifier: MIT
#include "BagItWriter.h"

#include <nettle/md5.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "FileReplace.h"
#include "Messages.h"
#include "Sha256.h"
#include "TextCase.h"

namespace dw {

namespace {

// The tag files a bag's tag manifests cover, besides the two manifests.
constexpr const char* kTagFiles[] = {"bagit.txt", "bag-info.txt", "manifest-md5.txt", "manifest-sha256.txt",
                                     "session.jsonl"};

// The size of the file at `path`, 0 when it cannot be opened.
uint64_t FileSize(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return 0;
  // A failed seek or ftell gives -1 here, which the return turns into 0 before the cast to an
  // unsigned type could make a huge size of it.
  const long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
  std::fclose(file);
  return size < 0 ? 0 : static_cast<uint64_t>(size);
}

}  // namespace

// Appends blocks of up to 64 KiB, so the file's size need not be known beforehand. After a read
// error `text` still holds what came before it, so the result has to be checked before the text is
// used.
int ReadWholeFile(const std::string& path, std::string* text) {
  text->clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return -1;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, got);
  // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart,
  // and it must be asked while the stream is still open.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return failed ? -1 : 0;
}

CBagItWriter::CBagItWriter(const std::string& folder, bool bag) : folder_(folder), bag_(bag) {}

// Reads the file once and feeds each block to both digests. `fixity` is filled only after the
// whole file was read, so on -1 it is as the caller left it. Without `md5` its md5 string is
// empty, which SetPayload takes as not known.
int CBagItWriter::FixityOf(const std::string& path, FileFixity* fixity, bool md5) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return -1;
  CSha256 sha;
  md5_ctx md5sum;
  md5_init(&md5sum);
  std::vector<unsigned char> buffer(65536);
  uint64_t size = 0;
  size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
    sha.Update(buffer.data(), got);
    if (md5) md5_update(&md5sum, got, buffer.data());
    size += got;
  }
  const bool failed = std::ferror(file) != 0;
  // Kept before fclose, which may set errno itself; the caller builds its message from it.
  const int e = errno;
  std::fclose(file);
  if (failed) {
    errno = e ? e : EIO;
    return -1;
  }
  fixity->sha256 = sha.HexDigest();
  unsigned char digest[MD5_DIGEST_SIZE];
  md5_digest(&md5sum, MD5_DIGEST_SIZE, digest);
  fixity->md5 = md5 ? LowerHex(digest, MD5_DIGEST_SIZE) : std::string();
  fixity->size = size;
  return 0;
}

// The map is ordered by path, so the same files give the same text whatever order they were added
// in. The two spaces between digest and path are what ReadManifest splits a line at.
std::string CBagItWriter::ManifestText(const std::map<std::string, FileFixity>& files, bool md5) {
  std::string text;
  for (const auto& file : files) text += (md5 ? file.second.md5 : file.second.sha256) + "  " + file.first + "\n";
  return text;
}

std::string CBagItWriter::BagItText() { return "BagIt-Version: 1.0\nTag-File-Character-Encoding: UTF-8\n"; }

// Payload-Oxum is the payload's bytes, a dot and its number of files: two files of 1000 and 500
// bytes give "1500.2".
std::string CBagItWriter::BagInfoText(const BagInfo& info, uint64_t octets, size_t streams) {
  return "Bag-Software-Agent: " + info.software + "\n" + "Bagging-Date: " + info.baggingDate + "\n" +
         "Payload-Oxum: " + std::to_string(octets) + "." + std::to_string(streams) + "\n" +
         "Diskwright-Session-Started: " + info.sessionStarted + "\n" +
         "Diskwright-Session-Updated: " + info.sessionUpdated + "\n" +
         "Diskwright-Disks-Listed: " + std::to_string(info.listed) + "\n" +
         "Diskwright-Disks-Done: " + std::to_string(info.done) + "\n" +
         "Diskwright-Disks-With-Losses: " + std::to_string(info.withLosses) + "\n" +
         "Diskwright-Disks-Skipped: " + std::to_string(info.skipped) + "\n" +
         "Diskwright-Disks-Failed: " + std::to_string(info.failed) + "\n" +
         "Diskwright-Disks-Not-Read: " + std::to_string(info.notRead) + "\n";
}

// The checksums a manifest of the folder names, by path; lines of another
// shape are left out (the file is rewritten from what is known).
std::map<std::string, FileFixity> CBagItWriter::ReadManifest(const std::string& name) const {
  std::map<std::string, FileFixity> files;
  std::string text;
  if (ReadWholeFile(folder_ + "/" + name, &text) != 0) return files;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    // A last line without its newline is taken too; `start` then passes the end of the text and
    // the loop stops.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // The first pair of spaces ends the digest, so a path that holds two spaces itself stays
    // whole. A gap at 0 would mean an empty digest.
    const size_t gap = line.find("  ");
    if (gap == std::string::npos || gap == 0) continue;
    const std::string digest = line.substr(0, gap);
    const std::string path = line.substr(gap + 2);
    // The manifest's name decides which digest is filled, so one call knows only one of the two;
    // LoadManifests joins them by path. A path named twice keeps the later digest.
    if (name.find("md5") != std::string::npos) files[path].md5 = digest;
    else files[path].sha256 = digest;
  }
  return files;
}

// Has to run before SetPayload, which otherwise knows no checksum and reads every file. A path
// that only the MD5 manifest names gets an entry with an empty SHA-256, which SetPayload does not
// take as complete.
void CBagItWriter::LoadManifests() {
  known_ = ReadManifest("manifest-sha256.txt");
  if (!bag_) return;
  for (const auto& file : ReadManifest("manifest-md5.txt")) known_[file.first].md5 = file.second.md5;
}

// Builds the payload anew on each call, so a path no longer listed drops out of the manifests even
// though known_ still holds it. After -1 the payload has only the files before the one that
// failed, and Write should not follow.
int CBagItWriter::SetPayload(const std::vector<std::string>& paths, const std::set<std::string>& changed,
                             MessageSink& sink) {
  payload_.clear();
  for (const std::string& path : paths) {
    const auto known = known_.find(path);
    // An entry is reused only when it has every digest this folder's manifests need: a file known
    // by its SHA-256 alone will do in a plain folder but is read again in a bag.
    const bool whole = known != known_.end() && !known->second.sha256.empty() && (!bag_ || !known->second.md5.empty());
    if (whole && changed.count(path) == 0) {
      FileFixity fixity = known->second;
      // Manifests hold no sizes, so the size comes from the file itself; Write adds the sizes up
      // for Payload-Oxum.
      fixity.size = FileSize(folder_ + "/" + path);
      payload_[path] = fixity;
      continue;
    }
    FileFixity fixity;
    // A plain folder's manifest is SHA-256 alone.
    if (FixityOf(folder_ + "/" + path, &fixity, bag_) != 0) {
      const int e = errno;
      sink.ShowMessage(IDS_OPEN_DEVICE_FAILED, FormatMessageId(IDS_OPEN_DEVICE_FAILED, {folder_ + "/" + path, std::strerror(e)}),
                       MsgIcon::Stop, MsgButtons::Ok);
      return -1;
    }
    payload_[path] = fixity;
    // Remembered as known too, so a later call on the same writer reads the file again only if it
    // is named in `changed`.
    known_[path] = fixity;
  }
  return 0;
}

int CBagItWriter::WriteFile(const std::string& name, const std::string& text, MessageSink& sink) {
  NewImageFile file;
  if (file.Create(folder_ + "/" + name, sink) != 0) return -1;
  // A short write returns before Commit, so an incomplete file does not take the place of the one
  // already there.
  if (std::fwrite(text.data(), 1, text.size(), file.Stream()) != text.size()) {
    const int e = errno;
    sink.ShowMessage(IDS_BATCH_WRITE_FAILED, FormatMessageId(IDS_BATCH_WRITE_FAILED, {folder_ + "/" + name, std::strerror(e)}),
                     MsgIcon::Stop, MsgButtons::Ok);
    return -1;
  }
  return file.Commit(sink);
}

// Writes what the last SetPayload gathered, so that call comes first. A plain folder is finished
// after its SHA-256 manifest. The first file that fails ends the run, and those written before it
// stay replaced.
int CBagItWriter::Write(const BagInfo& info, MessageSink& sink) {
  if (WriteFile("manifest-sha256.txt", ManifestText(payload_, false), sink) != 0) return -1;
  if (!bag_) return 0;
  uint64_t octets = 0;
  for (const auto& file : payload_) octets += file.second.size;
  if (WriteFile("manifest-md5.txt", ManifestText(payload_, true), sink) != 0) return -1;
  if (WriteFile("bag-info.txt", BagInfoText(info, octets, payload_.size()), sink) != 0) return -1;
  if (WriteFile("bagit.txt", BagItText(), sink) != 0) return -1;
  // The tag manifests last: they cover every other tag file as it now is.
  std::map<std::string, FileFixity> tags;
  for (const char* name : kTagFiles) {
    FileFixity fixity;
    // The digests are taken from the files on disk, session.jsonl among them, which this class
    // does not write. One that cannot be read is left out of both tag manifests.
    if (FixityOf(folder_ + "/" + name, &fixity) == 0) tags[name] = fixity;
  }
  if (WriteFile("tagmanifest-sha256.txt", ManifestText(tags, false), sink) != 0) return -1;
  return WriteFile("tagmanifest-md5.txt", ManifestText(tags, true), sink);
}

}  // namespace dw
