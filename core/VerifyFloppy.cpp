// SPDX-License-Identifier: MIT
#include "VerifyFloppy.h"

#include <cstring>

#include "ImageReader.h"
#include "Jobs.h"
#include "MediaTable.h"
#include "Messages.h"
#include "Progress.h"

namespace dw {

namespace {

// Index of the first sector in which the two chunks differ, or -1.
long FirstDifferingSector(const unsigned char* expected, const unsigned char* onDisk, uint32_t bytes) {
  for (uint32_t offset = 0; offset < bytes; offset += kSectorSize)
    if (std::memcmp(expected + offset, onDisk + offset, kSectorSize) != 0) return static_cast<long>(offset / kSectorSize);
  return -1;
}

// A chunk that did not read as a whole, read sector by sector into
// `buffer`: -1 when every sector read, else the index within the chunk of
// the first that did not, with its error.
long FirstUnreadableSector(FloppyDevice& device, uint64_t position, unsigned char* buffer, uint32_t bytes,
                           DeviceError* error) {
  for (uint32_t offset = 0; offset < bytes; offset += kSectorSize)
    if (device.ReadChunk(position + offset, buffer + offset, kSectorSize, error) != 0)
      return static_cast<long>(offset / kSectorSize);
  return -1;
}

}  // namespace

std::string SectorAddressText(int id, uint32_t sector, int sectorsPerTrack, uint32_t errorCode) {
  const SectorAddress at = AddressOfSector(sector, sectorsPerTrack);
  return FormatMessageId(id, {at.cylinder, at.head, at.sector, errorCode});
}

DiskComparison CompareDiskWithArea(FloppyDevice& device, const std::vector<unsigned char>& area,
                                   const DetectedMedium& medium, const JobDescription& job,
                                   JobEnvironment& environment, JobEvents& events, JobKind kind) {
  std::vector<unsigned char> onDisk(kChunkSize);
  TransferState& state = events.Transfer();
  const long long start = environment.Now();
  const uint64_t total = area.size();
  DiskComparison compared;
  for (uint64_t position = 0; position < total;) {
    const uint32_t bytes = total - position < kChunkSize ? static_cast<uint32_t>(total - position) : kChunkSize;
    const uint32_t first = static_cast<uint32_t>(position / kSectorSize);
    DeviceError error;
    if (device.ReadChunk(position, onDisk.data(), bytes, &error) != 0) {
      const long unreadable = FirstUnreadableSector(device, position, onDisk.data(), bytes, &error);
      if (unreadable >= 0) {
        compared = {COMPARISON_UNREADABLE, first + static_cast<uint32_t>(unreadable), error.code};
        break;
      }
    }
    const long differs = FirstDifferingSector(area.data() + position, onDisk.data(), bytes);
    if (differs >= 0) {
      compared = {COMPARISON_DIFFERS, first + static_cast<uint32_t>(differs), 0};
      break;
    }

    position += bytes;
    UpdateProgress(state, position, medium.totalSize, environment.Now() - start);
    // As in the jobs: a cancel after the last chunk comes too late to stop anything.
    if (state.cancel && (position < total || !job.cancelWaitsForOutcome)) {
      compared.result = COMPARISON_NONE;
      return compared;
    }
    events.OnJobStatus(kind, JOB_PROGRESS);
  }
  state.comparison = compared.result;
  if (compared.result != COMPARISON_EQUAL) state.comparedSector = compared.sector;
  return compared;
}

JobOutcome VerifyWrittenFloppy(FloppyDevice& device, const std::vector<unsigned char>& area,
                               const JobDescription& job, const DetectedMedium& medium, JobEnvironment& environment,
                               JobEvents& events) {
  DeviceError error;
  if (device.Open(DeviceAccess::Read, &error) != 0) {
    ShowDeviceOpenFailure(error, job.drive, events);
    return JobOutcome::Failed;
  }
  events.Transfer().BeginVerify();
  const DiskComparison compared = CompareDiskWithArea(device, area, medium, job, environment, events, JobKind::Verify);
  // Closed before any message, so that the drive is free while it waits.
  device.Close();
  if (compared.result == COMPARISON_EQUAL) return JobOutcome::Done;
  if (compared.result == COMPARISON_NONE) return JobOutcome::Cancelled;
  const int id = compared.result == COMPARISON_DIFFERS ? IDS_VERIFY_MISMATCH : IDS_VERIFY_UNREADABLE;
  events.ShowMessage(id, SectorAddressText(id, compared.sector, medium.sectorsPerTrack, compared.errorCode), MsgIcon::Stop,
                    MsgButtons::Ok);
  return JobOutcome::Failed;
}

}  // namespace dw
