#include "VerifyFloppy.h"

#include <cstring>
#include <vector>

#include "Jobs.h"
#include "MediaTable.h"
#include "Messages.h"
#include "Progress.h"

namespace dw {

namespace {

JobOutcome Fail(JobResources<CImageReader>& open, JobOwner& owner, int id, const std::string& text) {
  open.Release();
  owner.ShowMessage(id, text, MsgIcon::Stop, MsgButtons::Ok);
  return JobOutcome::Failed;
}

// The written image from its start again and the device opened for
// reading. 0, or -1 after the message.
int OpenBoth(JobResources<CImageReader>& open, const JobDescription& job, JobOwner& owner) {
  if (open.image.Rewind() != 0) {
    Fail(open, owner, IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED));
    return -1;
  }
  DeviceError error;
  if (open.device->Open(DeviceAccess::Read, &error) == 0) return 0;
  open.Release();
  ShowDeviceOpenFailure(error, job.drive, owner);
  return -1;
}

// Byte offset of the first sector in which the two chunks differ, or -1.
long FirstDifferingSector(const unsigned char* expected, const unsigned char* onDisk, uint32_t bytes) {
  for (uint32_t offset = 0; offset < bytes; offset += kSectorSize)
    if (std::memcmp(expected + offset, onDisk + offset, kSectorSize) != 0) return static_cast<long>(offset);
  return -1;
}

JobOutcome FailMismatch(JobResources<CImageReader>& open, JobOwner& owner, uint64_t at, int sectorsPerTrack) {
  const SectorAddress address = AddressOfSector(static_cast<uint32_t>(at / kSectorSize), sectorsPerTrack);
  return Fail(open, owner, IDS_VERIFY_MISMATCH,
              FormatMessageId(IDS_VERIFY_MISMATCH, {address.cylinder, address.head, address.sector}));
}

}  // namespace

JobOutcome VerifyWrittenFloppy(JobResources<CImageReader>& open, const JobDescription& job,
                               const DetectedMedium& medium, JobOwner& owner) {
  if (OpenBoth(open, job, owner) != 0) return JobOutcome::Failed;
  std::vector<unsigned char> expected(kChunkSize);
  std::vector<unsigned char> onDisk(kChunkSize);
  TransferState& state = owner.Transfer();
  state.verifying = 1;
  const long long start = owner.Now();
  const uint64_t total = static_cast<uint64_t>(medium.totalSize);
  for (uint64_t position = 0; position < total;) {
    const uint32_t bytes = total - position < kChunkSize ? static_cast<uint32_t>(total - position) : kChunkSize;
    if (open.image.Read(expected.data(), bytes) != 0)
      return Fail(open, owner, IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED));
    DeviceError error;
    const bool readFailed = open.device->ReadChunk(position, onDisk.data(), bytes, &error) != 0;
    if (readFailed) {
      const MessageToShow failure = SectorFailure(IDS_READ_SECTOR_FAILED, error, job.drive, owner);
      return Fail(open, owner, failure.id, failure.text);
    }
    const long differs = FirstDifferingSector(expected.data(), onDisk.data(), bytes);
    if (differs >= 0)
      return FailMismatch(open, owner, position + static_cast<uint64_t>(differs), medium.sectorsPerTrack);

    position += bytes;
    UpdateProgress(state, position, medium.totalSize, owner.Now() - start);
    if (state.cancel) return JobOutcome::Cancelled;
    owner.PostJobStatus(WM_WRITE_JOB_STATUS, JOB_PROGRESS);
  }
  open.Release();
  return JobOutcome::Done;
}

}  // namespace dw
