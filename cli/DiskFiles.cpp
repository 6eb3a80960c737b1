// SPDX-License-Identifier: MIT
#include "DiskFiles.h"

#include <sys/stat.h>

#include <cstdio>

#include "ImageNameChecks.h"
#include "ImageReader.h"
#include "Messages.h"
#include "RescueMap.h"

namespace dw {

namespace {

// Fills `area` and returns 0, or returns -1. Only a path that is not a regular file gets its open
// message here; for other open failures nothing is added, the reader having been given the sink.
int ReadArea(const std::string& path, MessageSink& sink, std::vector<unsigned char>* area) {
  int compressed = 0;
  if (CheckWriteExtensionWithExe(path, &compressed, sink) != 0) return -1;
  CImageReader reader;
  const int opened = reader.Open(path, compressed != 0, sink);
  if (opened == IMAGE_NOT_REGULAR) {
    sink.ShowMessage(IDS_NOT_A_FILE, FormatMessageId(IDS_NOT_A_FILE, {path}), MsgIcon::Stop, MsgButtons::Ok);
    return -1;
  }
  if (opened != IMAGE_OPENED) return -1;
  const int read = reader.ReadAnySectorArea(area);
  if (read == IMAGE_OK) return 0;
  // Damaged contents and a wrong size share one message; other read results are reported as a
  // failed read.
  const int id = read == IMAGE_DAMAGED || read == IMAGE_WRONG_SIZE ? IDS_IMAGE_DAMAGED_ONLY : IDS_READ_IMAGE_FAILED;
  sink.ShowMessage(id, MessageText(id), MsgIcon::Stop, MsgButtons::Ok);
  return -1;
}

// The unreadable sectors of the image's map, when it has one that fits.
void ReadMap(const std::string& imagePath, MessageSink& sink, DiskFiles* files) {
  const std::string mapPath = MapPathFor(imagePath);
  RescueMap map;
  // The map must cover exactly as many bytes as the decoded area, which therefore has to be loaded
  // first; sector numbers from a disk of another size would mark the wrong files.
  if (ReadRescueMap(mapPath, &map) == 0 && map.diskBytes == files->area.size()) {
    files->mapped = true;
    files->unreadable = map.unreadable;
    return;
  }
  struct stat status;
  // An image without a map is normal and passes silently; a map that exists but cannot be read or
  // does not fit brings a warning, and the listing goes on unmapped.
  if (stat(mapPath.c_str(), &status) != 0) return;
  sink.ShowMessage(IDS_MAP_NOT_FOR_IMAGE, FormatMessageId(IDS_MAP_NOT_FOR_IMAGE, {mapPath}), MsgIcon::Exclamation,
                   MsgButtons::Ok);
}

}  // namespace

// The order matters: the map is checked against the area, and the listing takes both the area and
// the unreadable sectors when it opens.
int LoadDiskFiles(const std::string& imagePath, MessageSink& sink, DiskFiles* files) {
  if (ReadArea(imagePath, sink, &files->area) != 0) return -1;
  ReadMap(imagePath, sink, files);
  const int opened = files->listing.Open(files->area, files->unreadable);
  if (opened == FS_UNAVAILABLE) {
    sink.ShowMessage(IDS_NO_FILE_LISTING, FormatMessageId(IDS_NO_FILE_LISTING, {files->listing.Problem()}),
                     MsgIcon::Stop, MsgButtons::Ok);
    return -1;
  }
  // Any result other than FS_OPENED that gets this far still returns 0, with the decoded area
  // kept.
  files->fileSystem = opened == FS_OPENED;
  return 0;
}

std::string FatTimeText(const FatTime& time, char separator) {
  if (!time.valid) return std::string();
  // A four-digit year gives 19 characters and the terminating null; snprintf cuts anything longer
  // than the buffer.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d", time.year, time.month, time.day, separator,
                time.hour, time.minute, time.second);
  return text;
}

}  // namespace dw
