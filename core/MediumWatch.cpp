// SPDX-License-Identifier: MIT
#include "MediumWatch.h"

#include "Messages.h"

namespace dw {

// Tracks consecutive not-ready failures; a success or any other error starts the count over, and
// once the run reaches kGoneAfter its sector and code stay fixed.
void CMediumWatch::Note(int result, const DeviceError& error, uint32_t sector) {
  if (Gone()) return;
  if (result == 0 || !error.noMedium) {
    run_ = 0;
    return;
  }
  // Later failures of the run keep its first sector.
  if (run_ == 0) runStart_ = sector;
  code_ = error.code;
  ++run_;
}

MessageToShow ReadSectorFailure(const DeviceError& error, const std::string& drive, MessageSink& sink) {
  if (!error.noMedium) return SectorFailure(IDS_READ_SECTOR_FAILED, error, drive, sink);
  return {IDS_DRIVE_NOT_READY,
          FormatMessageId(IDS_DRIVE_NOT_READY, {sink.DriveDisplayName(drive), static_cast<long>(error.code)})};
}

}  // namespace dw
