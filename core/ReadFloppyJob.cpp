#include <cstdio>
#include <cstring>

#include "Containers.h"
#include "DescriptionTrailer.h"
#include "FileNames.h"
#include "Jobs.h"
#include "MediaTable.h"
#include "Messages.h"
#include "Progress.h"

namespace dw {

CReadFloppyJob::CReadFloppyJob(JobOwner& owner, const JobDescription& job)
    : owner_(owner),
      job_(job),
      chunkSize_(job.emergency ? kEmergencyChunkSize : kChunkSize),
      buffer_(chunkSize_) {}

JobOutcome CReadFloppyJob::Run() {
  const JobOutcome outcome = Transfer();
  open_.Release();
  return PostJobOutcome(owner_, WM_READ_JOB_STATUS, outcome);
}

// Every chunk of the medium from its first sector on, into the image, and
// one read more: the medium is complete once the previous pass reached its
// end, and that last read, which lies past it, is dropped with its outcome.
JobOutcome CReadFloppyJob::Transfer() {
  // Nothing has changed until the first sector is read.
  if (OpenDevice() != 0 || OpenOutput() != 0) return JobOutcome::Refused;
  TransferState& state = owner_.Transfer();
  const uint64_t total = static_cast<uint64_t>(medium_.totalSize);
  startTime_ = owner_.Now();
  uint64_t position = 0;
  for (;;) {
    DeviceError error;
    const int readResult = open_.device->ReadChunk(position, buffer_.data(), chunkSize_, &error);
    if (position >= total) return CompleteImage();
    if (readResult != 0 && !job_.emergency) {
      const MessageToShow failure = SectorFailure(IDS_READ_SECTOR_FAILED, error, job_.drive, owner_);
      return Fail(failure.id, failure.text);
    }
    if (readResult != 0) KeepUnreadable(position);
    if (open_.image.Write(buffer_.data(), chunkSize_) != 0)
      return Fail(IDS_WRITE_IMAGE_FAILED, MessageText(IDS_WRITE_IMAGE_FAILED));
    owner_.OnSectorData(buffer_.data(), chunkSize_);

    position += chunkSize_;
    UpdateProgress(state, position, medium_.totalSize, owner_.Now() - startTime_);
    if (CancelHonoured(position)) return JobOutcome::Cancelled;
    owner_.PostJobStatus(WM_READ_JOB_STATUS, JOB_PROGRESS);
  }
}

// Detects the medium and opens the device for reading. 0, or -1 after the message.
int CReadFloppyJob::OpenDevice() {
  open_.device = owner_.CreateDevice(job_.drive);
  if (DetectMedium(*open_.device, DeviceAccess::Read, job_.drive, &medium_, owner_) != 0) return -1;
  owner_.Transfer().SetKindText(medium_.kindText);
  DeviceError error;
  if (open_.device->Open(DeviceAccess::Read, &error) == 0) return 0;
  ShowDeviceOpenFailure(error, job_.drive, owner_);
  return -1;
}

// Checks the target and creates the new output beside it (after the stub
// for .exe) and, for compressed forms, a bzip2 write stream on it, all
// before the first sector is read. 0, or -1 after the message, with nothing
// left behind.
int CReadFloppyJob::OpenOutput() {
  FILE* program = nullptr;
  if (job_.compressed && HasExtension(job_.imagePath, ".exe")) {
    program = OpenStubSource(owner_.StubSourcePath(), owner_);
    if (!program) return -1;
  }
  CImageWriter& output = open_.image;
  if (output.Create(job_.imagePath, owner_) != 0) {  // its message is shown
    if (program) std::fclose(program);
    open_.Release();
    return -1;
  }
  int copied = STUB_COPIED;
  if (program) copied = CopyStub(program, output.File());
  if (program) std::fclose(program);
  if (copied == STUB_COPIED && job_.compressed && output.StartCompressed() != 0) copied = STUB_WRITE_FAILED;
  if (copied == STUB_COPIED) return 0;
  if (copied == STUB_READ_FAILED) {
    Fail(IDS_STUB_SOURCE_FAILED, FormatMessageId(IDS_STUB_SOURCE_FAILED, {owner_.StubSourcePath()}));
  } else {
    Fail(IDS_CREATE_FAILED, FormatMessageId(IDS_CREATE_FAILED, {job_.imagePath}));
  }
  return -1;
}

// In emergency mode an unreadable sector is saved as zeros, whatever the
// device left in the buffer, so that it cannot pass for data and every later
// sector keeps its offset in the image.
void CReadFloppyJob::KeepUnreadable(uint64_t position) {
  std::memset(buffer_.data(), 0, chunkSize_);
  unreadable_.push_back(static_cast<uint32_t>(position / kSectorSize));
  owner_.Transfer().unreadableSectors = static_cast<uint32_t>(unreadable_.size());
}

// A cancel once the last chunk is in the image comes too late to stop
// anything: where the owner can say so, the image is completed and kept and
// the job ends as done.
bool CReadFloppyJob::CancelHonoured(uint64_t position) const {
  return owner_.Transfer().cancel &&
         (position < static_cast<uint64_t>(medium_.totalSize) || !job_.cancelWaitsForOutcome);
}

// The medium has been read: the finished image takes the output's place.
JobOutcome CReadFloppyJob::CompleteImage() {
  open_.CloseDevice();
  CImageWriter& output = open_.image;
  if (output.Finish() != 0) return Fail(IDS_WRITE_IMAGE_FAILED, MessageText(IDS_WRITE_IMAGE_FAILED));
  const bool bareImage = !job_.compressed && job_.compatible;
  if (!bareImage && output.AppendTrailer(job_.description, medium_.sectorsPerTrack) != 0) {
    // No message: the image stays without its trailer, but never in place
    // of an older file of that name.
    if (!output.Replacing()) output.TakePlace(owner_);
    return JobOutcome::Failed;
  }
  // TakePlace shows its own message, with the image removed.
  if (output.TakePlace(owner_) != 0) return JobOutcome::Failed;
  if (unreadable_.empty()) return JobOutcome::Done;
  owner_.ShowMessage(IDS_UNREADABLE_SECTORS,
                     FormatMessageId(IDS_UNREADABLE_SECTORS,
                                     {static_cast<long>(unreadable_.size()), UnreadableSectorList()}),
                     MsgIcon::Information, MsgButtons::Ok);
  return JobOutcome::DoneWithLosses;
}

// Cylinder/head/sector of each unreadable sector, at most kListedSectors of them.
std::string CReadFloppyJob::UnreadableSectorList() const {
  constexpr size_t kListedSectors = 100;
  std::string list;
  for (size_t i = 0; i < unreadable_.size() && i < kListedSectors; ++i) {
    const SectorAddress at = AddressOfSector(unreadable_[i], medium_.sectorsPerTrack);
    if (!list.empty()) list += ", ";
    list += FormatText("%d/%d/%d", {at.cylinder, at.head, at.sector});
  }
  if (unreadable_.size() > kListedSectors)
    list += FormatText(" and %d more", {static_cast<long>(unreadable_.size() - kListedSectors)});
  return list;
}

// Releases everything first, so that the drive is free and no partial image
// is left while the message waits for the user.
JobOutcome CReadFloppyJob::Fail(int id, const std::string& text) {
  open_.Release();
  owner_.ShowMessage(id, text, MsgIcon::Stop, MsgButtons::Ok);
  return JobOutcome::Failed;
}

JobOutcome ReadFloppyThread(JobOwner& owner, const JobDescription& job) {
  CReadFloppyJob readJob(owner, job);
  return readJob.Run();
}

}  // namespace dw
