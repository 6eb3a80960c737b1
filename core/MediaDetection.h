// SPDX-License-Identifier: MIT
// Finding out which kind of disk is in the drive, and the rule that compares
// an image's recorded sectors per track with the inserted disk before writing.
#pragma once

#include <string>

#include "FloppyDevice.h"
#include "MediaTable.h"
#include "MessageSink.h"

namespace dw {

// What a job keeps of the detected medium.
struct DetectedMedium {
  long long totalSize = -1;  // bytes of the sector area; -1 until detected
  int sectorsPerTrack = 0;
  const char* kindText = "";
};

// Maps sectors per track through the media table. 0, or -1 after IDS_UNKNOWN_MEDIUM.
int SetMediumKind(int sectorsPerTrack, DetectedMedium* medium, MessageSink& sink);

// Opens the device for `access`, asks its sectors per track, closes it and
// applies SetMediumKind. 0, or -1 after its message: IDS_OPEN_FAILED with the drive text
// when the device cannot be opened (IDS_WRITE_PROTECTED when it reports the medium
// write-protected), IDS_UNKNOWN_MEDIUM when the query fails or the kind is unknown.
int DetectMedium(FloppyDevice& device, DeviceAccess access, const std::string& drive, DetectedMedium* medium,
                 MessageSink& sink);

// Compares the image's sectors per track (0 = none recorded: the check is
// off) with the disk's. 0, or -1 after IDS_DENSITY_MISMATCH or IDS_FORMAT_MISMATCH.
int CheckMediumMatch(int imageSectorsPerTrack, int diskSectorsPerTrack, MessageSink& sink);

// Shows the device-open failure for `drive`: IDS_WRITE_PROTECTED for a write-protected
// medium, else IDS_OPEN_FAILED with the drive text, or where the sink names the device
// and the reason (Linux) IDS_OPEN_DEVICE_FAILED with both and any advice after it.
void ShowDeviceOpenFailure(const DeviceError& error, const std::string& drive, MessageSink& sink);

// A message ready to be shown.
struct MessageToShow {
  int id;
  std::string text;
};

// The message of a failed sector transfer on `drive`: `id`
// (IDS_READ_SECTOR_FAILED for a read; IDS_WRITE_SECTOR_FAILED or
// IDS_WRITE_SECTOR_CHECK for a write) with the bare error code, or where the
// sink names the device and the reason (Linux) its form with both.
MessageToShow SectorFailure(int id, const DeviceError& error, const std::string& drive, MessageSink& sink);

}  // namespace dw
