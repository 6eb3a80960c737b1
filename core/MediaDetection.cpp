// SPDX-License-Identifier: MIT
#include "MediaDetection.h"

#include "Messages.h"

namespace dw {

namespace {

// Finds out which disk a drive holds and words the messages for device errors. DetectMedium opens
// the device, asks its sectors per track, closes it and has the number looked up in the media
// table. A check that returns -1 has already shown its message, so its caller just stops. For
// failed opens and transfers the sink is asked for a reason first, and its answer decides between
// the short and the fuller wording.
void ShowStop(MessageSink& sink, int id, const std::string& text) {
  sink.ShowMessage(id, text, MsgIcon::Stop, MsgButtons::Ok);
}

}  // namespace

int SetMediumKind(int sectorsPerTrack, DetectedMedium* medium, MessageSink& sink) {
  const MediumKind* kind = FindMediumKind(sectorsPerTrack);
  if (!kind) {
    ShowStop(sink, IDS_UNKNOWN_MEDIUM, MessageText(IDS_UNKNOWN_MEDIUM));
    return -1;
  }
  // Filled in after the lookup has succeeded, so an unknown disk leaves the caller's values as
  // they were.
  medium->totalSize = kind->bytes;
  medium->sectorsPerTrack = kind->sectorsPerTrack;
  medium->kindText = kind->kindText;
  return 0;
}

void ShowDeviceOpenFailure(const DeviceError& error, const std::string& drive, MessageSink& sink) {
  // Tested first, as write protection has a message of its own that needs neither drive nor
  // reason.
  if (error.writeProtected) {
    ShowStop(sink, IDS_WRITE_PROTECTED, MessageText(IDS_WRITE_PROTECTED));
    return;
  }
  const std::string reason = sink.DeviceErrorReason(error.code);
  if (reason.empty()) {
    sink.ShowMessage(IDS_OPEN_FAILED, FormatMessageId(IDS_OPEN_FAILED, {drive}), MsgIcon::Stop, MsgButtons::Ok,
                     MsgKind::DriveOpenFailed);
    return;
  }
  sink.ShowMessage(IDS_OPEN_DEVICE_FAILED,
                   FormatMessageId(IDS_OPEN_DEVICE_FAILED, {sink.DriveDisplayName(drive), reason}), MsgIcon::Stop,
                   MsgButtons::Ok, MsgKind::DriveOpenFailed);
  // The hint is a second message, shown after the failure it helps with, and reached just when the
  // sink gave a reason.
  const std::string hint = sink.DeviceAccessHint(drive, error.code);
  if (!hint.empty()) sink.ShowMessage(IDS_JOIN_GROUP, hint, MsgIcon::Information, MsgButtons::Ok);
}

// Builds the message without showing it, which leaves the moment to the caller.
MessageToShow SectorFailure(int id, const DeviceError& error, const std::string& drive, MessageSink& sink) {
  const std::string reason = sink.DeviceErrorReason(error.code);
  if (reason.empty()) return {id, FormatMessageId(id, {error.code})};
  // The read wording is the default; the two write ids replace it.
  int named = IDS_READ_SECTOR_FAILED_AT;
  if (id == IDS_WRITE_SECTOR_FAILED) named = IDS_WRITE_SECTOR_FAILED_AT;
  if (id == IDS_WRITE_SECTOR_CHECK) named = IDS_WRITE_SECTOR_CHECK_AT;
  return {named, FormatMessageId(named, {sink.DriveDisplayName(drive), reason, error.code})};
}

int DetectMedium(FloppyDevice& device, DeviceAccess access, const std::string& drive, DetectedMedium* medium,
                 MessageSink& sink) {
  DeviceError error;
  if (device.Open(access, &error) != 0) {
    ShowDeviceOpenFailure(error, drive, sink);
    return -1;
  }
  int sectorsPerTrack = 0;
  int queried = device.QuerySectorsPerTrack(&sectorsPerTrack);
  // Closed before the answer is looked at, so the device is not left open when the query failed.
  device.Close();
  if (queried != 0) {
    ShowStop(sink, IDS_UNKNOWN_MEDIUM, MessageText(IDS_UNKNOWN_MEDIUM));
    return -1;
  }
  return SetMediumKind(sectorsPerTrack, medium, sink);
}

int CheckMediumMatch(int image, int disk, MessageSink& sink) {
  if (image == disk) return 0;
  // 18 and 21 sectors count as high density, 9 as double. A 9-sector image on an 18-sector disk is
  // refused naming DD, an 18-sector image on a 9-sector disk naming HD.
  const bool imageHd = image == 18 || image == 21;
  const bool diskHd = disk == 18 || disk == 21;
  if (image == 9 && diskHd) {
    ShowStop(sink, IDS_DENSITY_MISMATCH, FormatMessageId(IDS_DENSITY_MISMATCH, {DensityText(Density::DD)}));
    return -1;
  }
  if (imageHd && disk == 9) {
    ShowStop(sink, IDS_DENSITY_MISMATCH, FormatMessageId(IDS_DENSITY_MISMATCH, {DensityText(Density::HD)}));
    return -1;
  }
  if (imageHd && diskHd) {
    // Both high density, 18 against 21: the image names the format it needs.
    ShowStop(sink, IDS_FORMAT_MISMATCH, FormatMessageId(IDS_FORMAT_MISMATCH, {FindMediumKind(image)->kilobytes}));
    return -1;
  }
  return 0;  // no recorded value, or one outside the table: the check is off
}

}  // namespace dw
