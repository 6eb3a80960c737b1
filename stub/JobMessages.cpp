#include "JobMessages.h"

#include "DiskhatchMessages.h"
#include "Messages.h"

namespace dw {

HatchMessage HatchMessageForJob(int id, const std::string& text, const JobMessageContext& context) {
  switch (id) {
    case IDS_OPEN_FAILED:
      // "Unable to open %s" names the drive, or the own file (which could not
      // be opened at all, or not as a bzip2 stream).
      if (text == FormatMessageId(IDS_OPEN_FAILED, {context.drive}))
        return {IDS_HATCH_OPEN_FAILED, FormatText(HatchMessageText(IDS_HATCH_OPEN_FAILED).c_str(), {context.drive})};
      if (!context.imageOpens)
        return {IDS_HATCH_OWN_FILE_FAILED,
                FormatText(HatchMessageText(IDS_HATCH_OWN_FILE_FAILED).c_str(), {context.imagePath})};
      return {IDS_HATCH_OPEN_FAILED, FormatText(HatchMessageText(IDS_HATCH_OPEN_FAILED).c_str(), {context.imagePath})};
    case IDS_WRITE_SECTOR_FAILED:
    case IDS_WRITE_SECTOR_CHECK:
      // One sector message whether or not the trailer named the disk kind.
      return {IDS_HATCH_WRITE_SECTOR_CHECK,
              FormatText(HatchMessageText(IDS_HATCH_WRITE_SECTOR_CHECK).c_str(), {context.lastWriteError})};
    default:
      break;
  }
  // The other shared messages: where both tables read the same, the job's
  // formatted text; where the stub has a fixed text of its own (the refused
  // image is its 4), that text.
  const int hatchId = HatchIdForDiskwrightId(id);
  const std::string hatchText = hatchId != 0 ? HatchMessageText(hatchId) : std::string();
  const char* jobText = MessageText(id);
  if (hatchText.empty()) return {0, text};
  if (jobText && hatchText == jobText) return {hatchId, text};
  if (hatchText.find('%') == std::string::npos) return {hatchId, hatchText};
  return {0, text};
}

}  // namespace dw
