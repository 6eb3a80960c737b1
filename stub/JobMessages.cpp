// SPDX-License-Identifier: MIT
#include "JobMessages.h"

#include "DiskhatchMessages.h"
#include "Messages.h"

namespace dw {

HatchMessage HatchMessageForJob(const Message& message, const JobMessageContext& context) {
  const int id = message.id;
  const std::string& text = message.text;
  // The drive (with the system's reason, where a program names device
  // errors: the stub names only the drive), or the own file.
  if (message.kind == MsgKind::DriveOpenFailed)
    return {IDS_HATCH_OPEN_FAILED, FormatText(HatchMessageText(IDS_HATCH_OPEN_FAILED).c_str(), {context.drive})};
  if (message.kind == MsgKind::ImageOpenFailed)
    return {IDS_HATCH_OWN_FILE_FAILED,
            FormatText(HatchMessageText(IDS_HATCH_OWN_FILE_FAILED).c_str(), {context.imagePath})};
  switch (id) {
    case IDS_OPEN_DEVICE_FAILED:
      // Only ever the drive.
      return {IDS_HATCH_OPEN_FAILED, FormatText(HatchMessageText(IDS_HATCH_OPEN_FAILED).c_str(), {context.drive})};
    case IDS_OPEN_FAILED:
      // The own file opened, its stream did not.
      return {IDS_HATCH_OPEN_FAILED, FormatText(HatchMessageText(IDS_HATCH_OPEN_FAILED).c_str(), {context.imagePath})};
    case IDS_WRITE_SECTOR_FAILED:
    case IDS_WRITE_SECTOR_CHECK:
    case IDS_WRITE_SECTOR_FAILED_AT:
    case IDS_WRITE_SECTOR_CHECK_AT:
      // One sector message whether or not the trailer named the disk kind
      // (or a program that names device errors named the error).
      return {IDS_HATCH_WRITE_SECTOR_CHECK,
              FormatText(HatchMessageText(IDS_HATCH_WRITE_SECTOR_CHECK).c_str(), {context.lastWriteError})};
    default:
      break;
  }
  // The other shared messages: the stub's own text where it has no fields
  // (the refused image is its 4); where it has fields and reads as the job's
  // text, the job's formatted text. So the job's text of a message that maps
  // to a text without fields is never shown, and diskhatch need not carry it
  // (SharedMessages.txt).
  const int hatchId = HatchIdForDiskwrightId(id);
  const std::string hatchText = hatchId != 0 ? HatchMessageText(hatchId) : std::string();
  if (hatchText.empty()) return {0, text};
  if (hatchText.find('%') == std::string::npos) return {hatchId, hatchText};
  const char* jobText = MessageText(id);
  if (jobText && hatchText == jobText) return {hatchId, text};
  return {0, text};
}

}  // namespace dw
