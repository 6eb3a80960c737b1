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

std::string AddressText(int id, uint32_t sector, int sectorsPerTrack, uint32_t errorCode) {
  const SectorAddress at = AddressOfSector(sector, sectorsPerTrack);
  return FormatMessageId(id, {at.cylinder, at.head, at.sector, errorCode});
}

// The compare job: one run on the worker thread's stack.
class CCompareFloppyJob {
 public:
  CCompareFloppyJob(JobOwner& owner, const JobDescription& job) : owner_(owner), job_(job) {}

  JobOutcome Run() {
    const JobOutcome outcome = Compare();
    open_.Release();
    return PostJobOutcome(owner_, WM_READ_JOB_STATUS, outcome);
  }

 private:
  JobOutcome Compare() {
    open_.device = owner_.CreateDevice(job_.drive);
    if (DetectMedium(*open_.device, DeviceAccess::Read, job_.drive, &medium_, owner_) != 0) return JobOutcome::Failed;
    TransferState& state = owner_.Transfer();
    state.SetKindText(medium_.kindText);
    const int loaded = LoadImageArea(job_, medium_, open_.image, owner_, &area_);
    if (loaded == IMAGE_LOAD_WRONG_SIZE) {
      state.comparison = COMPARISON_SIZE_DIFFERS;
      return JobOutcome::Differs;
    }
    if (loaded != IMAGE_LOADED) return loaded == IMAGE_LOAD_FAILED ? JobOutcome::Failed : JobOutcome::Refused;
    owner_.OnSectorData(area_.data(), area_.size());
    DeviceError error;
    if (open_.device->Open(DeviceAccess::Read, &error) != 0) {
      ShowDeviceOpenFailure(error, job_.drive, owner_);
      return JobOutcome::Failed;
    }
    const DiskComparison compared =
        CompareDiskWithArea(*open_.device, area_, medium_, job_, owner_, WM_READ_JOB_STATUS);
    open_.Release();
    if (compared.result == COMPARISON_EQUAL) return JobOutcome::Done;
    if (compared.result == COMPARISON_DIFFERS) return JobOutcome::Differs;
    if (compared.result == COMPARISON_NONE) return JobOutcome::Cancelled;
    owner_.ShowMessage(IDS_COMPARE_UNREADABLE,
                       AddressText(IDS_COMPARE_UNREADABLE, compared.sector, medium_.sectorsPerTrack, compared.errorCode),
                       MsgIcon::Stop, MsgButtons::Ok);
    return JobOutcome::Failed;
  }

  JobOwner& owner_;
  const JobDescription job_;
  DetectedMedium medium_;
  JobResources<CImageReader> open_;
  std::vector<unsigned char> area_;
};

}  // namespace

DiskComparison CompareDiskWithArea(FloppyDevice& device, const std::vector<unsigned char>& area,
                                   const DetectedMedium& medium, const JobDescription& job, JobOwner& owner,
                                   unsigned statusMessage) {
  std::vector<unsigned char> onDisk(kChunkSize);
  TransferState& state = owner.Transfer();
  const long long start = owner.Now();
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
    UpdateProgress(state, position, medium.totalSize, owner.Now() - start);
    // As in the jobs: a cancel after the last chunk comes too late to stop anything.
    if (state.cancel && (position < total || !job.cancelWaitsForOutcome)) {
      compared.result = COMPARISON_NONE;
      return compared;
    }
    owner.PostJobStatus(statusMessage, JOB_PROGRESS);
  }
  state.comparison = compared.result;
  if (compared.result != COMPARISON_EQUAL) state.comparedSector = compared.sector;
  return compared;
}

JobOutcome VerifyWrittenFloppy(FloppyDevice& device, const std::vector<unsigned char>& area,
                               const JobDescription& job, const DetectedMedium& medium, JobOwner& owner) {
  DeviceError error;
  if (device.Open(DeviceAccess::Read, &error) != 0) {
    ShowDeviceOpenFailure(error, job.drive, owner);
    return JobOutcome::Failed;
  }
  owner.Transfer().verifying = 1;
  const DiskComparison compared = CompareDiskWithArea(device, area, medium, job, owner, WM_WRITE_JOB_STATUS);
  // Closed before any message, so that the drive is free while it waits.
  device.Close();
  if (compared.result == COMPARISON_EQUAL) return JobOutcome::Done;
  if (compared.result == COMPARISON_NONE) return JobOutcome::Cancelled;
  const int id = compared.result == COMPARISON_DIFFERS ? IDS_VERIFY_MISMATCH : IDS_VERIFY_UNREADABLE;
  owner.ShowMessage(id, AddressText(id, compared.sector, medium.sectorsPerTrack, compared.errorCode), MsgIcon::Stop,
                    MsgButtons::Ok);
  return JobOutcome::Failed;
}

JobOutcome CompareFloppyThread(JobOwner& owner, const JobDescription& job) {
  CCompareFloppyJob compareJob(owner, job);
  return compareJob.Run();
}

}  // namespace dw
