#include "Jobs.h"
#include "Messages.h"
#include "Progress.h"
#include "VerifyFloppy.h"

namespace dw {

namespace {

// OpenInput: the image was refused before anything was written.
constexpr int kInputRefused = -2;

}  // namespace

CWriteFloppyJob::CWriteFloppyJob(JobOwner& owner, const JobDescription& job)
    : owner_(owner), job_(job), buffer_(kChunkSize) {}

JobOutcome CWriteFloppyJob::Run() {
  JobOutcome outcome = Transfer();
  // The verify reads the image that was written, through the file still
  // open, never another that took its name meanwhile.
  if (outcome == JobOutcome::Done && job_.verify) {
    open_.CloseDevice();
    outcome = VerifyWrittenFloppy(open_, job_, medium_, owner_);
  }
  open_.Release();
  return PostJobOutcome(owner_, WM_WRITE_JOB_STATUS, outcome);
}

// The image's sector area onto the disk from its first sector on. The check
// in OpenInput found exactly the medium's size, and the loop ends there, so
// nothing is ever written past the medium's end.
JobOutcome CWriteFloppyJob::Transfer() {
  // Nothing has changed until the first sector is written.
  if (OpenDevice() != 0 || OpenInput() != 0) return JobOutcome::Refused;
  TransferState& state = owner_.Transfer();
  const uint64_t total = static_cast<uint64_t>(medium_.totalSize);
  startTime_ = owner_.Now();
  for (uint64_t position = 0; position < total;) {
    const uint32_t bytes = total - position < kChunkSize ? static_cast<uint32_t>(total - position) : kChunkSize;
    if (open_.image.Read(buffer_.data(), bytes) != 0)
      return Fail(IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED));
    DeviceError error;
    if (open_.device->WriteChunk(position, buffer_.data(), bytes, &error) != 0) return FailWrite(error);

    position += bytes;
    UpdateProgress(state, position, medium_.totalSize, owner_.Now() - startTime_);
    if (CancelHonoured(position)) return JobOutcome::Cancelled;
    owner_.PostJobStatus(WM_WRITE_JOB_STATUS, JOB_PROGRESS);
  }
  // The disk holds the image once the medium has taken all of it.
  DeviceError error;
  if (open_.device->Finish(&error) != 0) return FailWrite(error);
  return JobOutcome::Done;
}

// Detects the medium, compares it with the image's recorded kind and opens
// the device for writing. 0, or -1 after the message.
int CWriteFloppyJob::OpenDevice() {
  open_.device = owner_.CreateDevice(job_.drive);
  if (DetectMedium(*open_.device, DeviceAccess::Write, job_.drive, &medium_, owner_) != 0 ||
      CheckMediumMatch(job_.imageSectorsPerTrack, medium_.sectorsPerTrack, owner_) != 0)
    return -1;
  owner_.Transfer().SetKindText(medium_.kindText);
  DeviceError error;
  if (open_.device->Open(DeviceAccess::Write, &error) == 0) return 0;
  ShowDeviceOpenFailure(error, job_.drive, owner_);
  return -1;
}

// Opens the image and checks all of it before anything is written: the
// image must be a regular file; a compressed image must decode completely,
// end its last stream properly and give exactly the medium's size; a plain
// image's sector area (the file less its trailer) must be exactly that size.
// 0; -1 after a failure's message; kInputRefused after a refusal's.
int CWriteFloppyJob::OpenInput() {
  CImageReader& input = open_.image;
  const int opened = input.Open(job_.imagePath, job_.compressed, owner_, owner_.OpenImageInput());
  if (opened == IMAGE_NOT_REGULAR)
    return Refuse(IDS_NOT_AN_IMAGE_FILE, FormatMessageId(IDS_NOT_AN_IMAGE_FILE, {job_.imagePath}));
  if (opened == IMAGE_NO_STREAM) return kInputRefused;
  if (opened != IMAGE_OPENED) return -1;
  const int checked = input.CheckSectorArea(static_cast<uint64_t>(medium_.totalSize), buffer_.data(), kChunkSize);
  if (checked == IMAGE_OK) return input.StartReading(owner_);
  if (checked == IMAGE_DAMAGED) return Refuse(IDS_IMAGE_DAMAGED, MessageText(IDS_IMAGE_DAMAGED));
  if (checked == IMAGE_WRONG_SIZE)
    return Refuse(IDS_IMAGE_SIZE_MISMATCH, FormatMessageId(IDS_IMAGE_SIZE_MISMATCH, {medium_.kindText}));
  ReleaseAndShow(IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED));
  return -1;
}

// A cancel once the last chunk is on the disk comes too late to stop
// anything: the job ends as done where its owner can say so.
bool CWriteFloppyJob::CancelHonoured(uint64_t position) const {
  return owner_.Transfer().cancel &&
         (position < static_cast<uint64_t>(medium_.totalSize) || !job_.cancelWaitsForOutcome);
}

// 57668 for a write-protected disk; else the sector error, with the advice
// about the disk's format when the image does not record its kind.
JobOutcome CWriteFloppyJob::FailWrite(const DeviceError& error) {
  // A write-protected medium took nothing.
  if (error.writeProtected) {
    ReleaseAndShow(IDS_WRITE_PROTECTED, MessageText(IDS_WRITE_PROTECTED));
    return JobOutcome::Refused;
  }
  const int id = job_.imageSectorsPerTrack != 0 ? IDS_WRITE_SECTOR_FAILED : IDS_WRITE_SECTOR_CHECK;
  const MessageToShow failure = SectorFailure(id, error, job_.drive, owner_);
  return Fail(failure.id, failure.text);
}

// Releases everything first, so that the drive is free while the message
// waits for the user.
void CWriteFloppyJob::ReleaseAndShow(int id, const std::string& text) {
  open_.Release();
  owner_.ShowMessage(id, text, MsgIcon::Stop, MsgButtons::Ok);
}

JobOutcome CWriteFloppyJob::Fail(int id, const std::string& text) {
  ReleaseAndShow(id, text);
  return JobOutcome::Failed;
}

int CWriteFloppyJob::Refuse(int id, const std::string& text) {
  ReleaseAndShow(id, text);
  return kInputRefused;
}

JobOutcome WriteFloppyThread(JobOwner& owner, const JobDescription& job) {
  CWriteFloppyJob writeJob(owner, job);
  return writeJob.Run();
}

}  // namespace dw
