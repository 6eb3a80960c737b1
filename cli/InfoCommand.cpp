// SPDX-License-Identifier: MIT
// --info [--json] IMAGE: what an image holds, on standard output: its kind
// (from the size of its sector area), the trailer's description, sectors
// per track and version, whether it is compressed and carries the stub,
// and the SHA-256 of its sector area; all read from the one open file.
// Refused (4) for an image that cannot be read whole.
#include <string>
#include <vector>

#include "Commands.h"
#include "ControlCharacters.h"
#include "DescriptionTrailer.h"
#include "ExitStatus.h"
#include "ImageNameChecks.h"
#include "ImageReader.h"
#include "JsonText.h"
#include "MediaTable.h"
#include "MessageLines.h"
#include "Messages.h"
#include "Sha256.h"
#include "StandardStreams.h"

namespace dw {

namespace {

struct ImageInfo {
  std::string path;
  const char* kind = nullptr;  // of the medium whose size the sector area has, or none
  size_t bytes = 0;
  std::string description;
  bool hasTrailer = false;
  int sectorsPerTrack = 0;
  int version = 0;
  bool compressed = false;
  bool stub = false;
  std::string sha;
};

// The whole sector area, the stub, the trailer and its version of the
// image, from one open. 0, or -1 after the message.
int ReadImageInfo(const std::string& path, bool compressed, CMessageLines& messages, ImageInfo* info) {
  CImageReader reader;
  const int opened = reader.Open(path, compressed, messages);
  if (opened == IMAGE_NOT_REGULAR) {
    messages.ShowError(IDS_NOT_A_FILE, FormatMessageId(IDS_NOT_A_FILE, {path}));
    return -1;
  }
  if (opened != IMAGE_OPENED) return -1;
  std::vector<unsigned char> area;
  const int read = reader.ReadAnySectorArea(&area);
  if (read == IMAGE_DAMAGED || read == IMAGE_WRONG_SIZE) {
    reader.Close();
    // --info writes nothing: its refusal does not say so.
    messages.ShowError(IDS_IMAGE_DAMAGED_ONLY, MessageText(IDS_IMAGE_DAMAGED_ONLY));
    return -1;
  }
  if (read != IMAGE_OK) {
    reader.Close();
    messages.ShowError(IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED));
    return -1;
  }
  info->path = path;
  info->compressed = compressed;
  info->stub = reader.HasStub();
  const int trailer = ReadDescriptionTrailer(reader.File(), &info->description, &info->sectorsPerTrack, messages);
  info->version = ReadTrailerVersion(reader.File());
  reader.Close();
  info->hasTrailer = info->version > 0 && trailer != TRAILER_NEWER;
  info->bytes = area.size();
  int count = 0;
  const MediumKind* kinds = MediumKinds(&count);
  for (int i = 0; i < count; ++i)
    if (kinds[i].bytes == area.size()) info->kind = kinds[i].kindText;
  info->sha = Sha256Hex(area.data(), area.size());
  return 0;
}

std::string JsonText(const ImageInfo& info) {
  CJsonObject json;
  json.String("image", info.path);
  info.kind ? json.String("kind", info.kind) : json.Null("kind");
  json.Number("bytes", static_cast<long long>(info.bytes));
  info.hasTrailer ? json.String("description", info.description) : json.Null("description");
  info.sectorsPerTrack > 0 ? json.Number("sectors_per_track", info.sectorsPerTrack) : json.Null("sectors_per_track");
  info.version > 0 ? json.Number("trailer_version", info.version) : json.Null("trailer_version");
  json.Bool("compressed", info.compressed).Bool("stub", info.stub).String("sha256", info.sha);
  return json.Text() + "\n";
}

std::string PlainText(const ImageInfo& info) {
  const std::string kind = info.kind ? info.kind : "none (" + std::to_string(info.bytes) + " bytes)";
  return "image: " + ForStandardOutput(info.path) + "\n" + "kind: " + kind + "\n" +
         "description: " + (info.hasTrailer ? ForStandardOutput(info.description) : "none") + "\n" +
         "sectors per track: " + (info.sectorsPerTrack > 0 ? std::to_string(info.sectorsPerTrack) : "none") + "\n" +
         "trailer version: " + (info.version > 0 ? std::to_string(info.version) : "none") + "\n" +
         "compressed: " + (info.compressed ? "yes" : "no") + "\n" + "stub: " + (info.stub ? "yes" : "no") + "\n" +
         "sha256: " + info.sha + "\n";
}

}  // namespace

int InfoCommand(const LinuxCommandLine& line, CommandContext& context) {
  CMessageLines messages(context.errors, line.replace, line.resume);
  int compressed = 0;
  if (CheckWriteExtensionWithExe(line.imagePath, &compressed, messages) != 0) return EXIT_REFUSED;
  ImageInfo info;
  if (ReadImageInfo(line.imagePath, compressed != 0, messages, &info) != 0) return EXIT_REFUSED;
  WriteResult(line.json ? JsonText(info) : PlainText(info));
  return EXIT_DONE;
}

}  // namespace dw
