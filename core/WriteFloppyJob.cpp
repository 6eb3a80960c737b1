// SPDX-License-Identifier: MIT
#include "Jobs.h"
#include "Messages.h"
#include "Progress.h"
#include "VerifyFloppy.h"

namespace dw {

namespace {

void ShowStop(MessageSink& sink, int id, const std::string& text) {
  sink.ShowMessage(id, text, MsgIcon::Stop, MsgButtons::Ok);
}

}  // namespace

int LoadImageArea(const JobDescription& job, const DetectedMedium& medium, CImageReader& reader, JobOwner& owner,
                  std::vector<unsigned char>* area) {
  MessageSink& sink = owner;
  const int opened = reader.Open(job.imagePath, job.compressed, sink, owner.OpenImageInput());
  if (opened == IMAGE_NOT_REGULAR) {
    ShowStop(sink, IDS_NOT_AN_IMAGE_FILE, FormatMessageId(IDS_NOT_AN_IMAGE_FILE, {job.imagePath}));
    return IMAGE_LOAD_REFUSED;
  }
  if (opened == IMAGE_NO_STREAM) return IMAGE_LOAD_REFUSED;
  if (opened != IMAGE_OPENED) return IMAGE_LOAD_FAILED;
  const int checked = reader.ReadSectorArea(static_cast<uint64_t>(medium.totalSize), area);
  reader.Close();
  if (checked == IMAGE_OK) return IMAGE_LOADED;
  area->clear();
  area->shrink_to_fit();
  if (checked == IMAGE_WRONG_SIZE) return IMAGE_LOAD_WRONG_SIZE;
  if (checked == IMAGE_DAMAGED) {
    ShowStop(sink, IDS_IMAGE_DAMAGED, MessageText(IDS_IMAGE_DAMAGED));
    return IMAGE_LOAD_REFUSED;
  }
  ShowStop(sink, IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED));
  return IMAGE_LOAD_FAILED;
}

CWriteFloppyJob::CWriteFloppyJob(JobOwner& owner, const JobDescription& job) : owner_(owner), job_(job) {}

JobOutcome CWriteFloppyJob::Run() {
  JobOutcome outcome = Transfer();
  open_.Release();
  if (outcome == JobOutcome::Done && job_.verify)
    outcome = VerifyWrittenFloppy(*open_.device, area_, job_, medium_, owner_);
  return PostJobOutcome(owner_, WM_WRITE_JOB_STATUS, outcome);
}

// The image's sector area, read and checked whole first, onto the disk from
// its first sector on. Its size is exactly the medium's, so nothing is ever
// written past the medium's end.
JobOutcome CWriteFloppyJob::Transfer() {
  // Nothing has changed until the first sector is written.
  if (DetectDisk() != 0 || LoadImage() != IMAGE_LOADED) return JobOutcome::Refused;
  owner_.OnSectorData(area_.data(), area_.size());
  if (OpenDevice() != 0) return JobOutcome::Refused;
  TransferState& state = owner_.Transfer();
  const uint64_t total = area_.size();
  startTime_ = owner_.Now();
  for (uint64_t position = 0; position < total;) {
    const uint32_t bytes = total - position < kChunkSize ? static_cast<uint32_t>(total - position) : kChunkSize;
    DeviceError error;
    if (open_.device->WriteChunk(position, area_.data() + position, bytes, &error) != 0) return FailWrite(error);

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

// Detects the medium and compares it with the image's recorded kind. 0, or
// -1 after the message.
int CWriteFloppyJob::DetectDisk() {
  open_.device = owner_.CreateDevice(job_.drive);
  if (DetectMedium(*open_.device, DeviceAccess::Write, job_.drive, &medium_, owner_) != 0 ||
      CheckMediumMatch(job_.imageSectorsPerTrack, medium_.sectorsPerTrack, owner_) != 0)
    return -1;
  owner_.Transfer().SetKindText(medium_.kindText);
  return 0;
}

// The image, whole and checked, before the device is opened for writing.
// An ImageLoadResult; a size that is not the medium's is refused here.
int CWriteFloppyJob::LoadImage() {
  const int loaded = LoadImageArea(job_, medium_, open_.image, owner_, &area_);
  if (loaded != IMAGE_LOAD_WRONG_SIZE) return loaded;
  ShowStop(owner_, IDS_IMAGE_SIZE_MISMATCH, FormatMessageId(IDS_IMAGE_SIZE_MISMATCH, {medium_.kindText}));
  return IMAGE_LOAD_REFUSED;
}

// Opens the device for writing. 0, or -1 after the message.
int CWriteFloppyJob::OpenDevice() {
  DeviceError error;
  if (open_.device->Open(DeviceAccess::Write, &error) == 0) return 0;
  ShowDeviceOpenFailure(error, job_.drive, owner_);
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
  ShowStop(owner_, id, text);
}

JobOutcome CWriteFloppyJob::Fail(int id, const std::string& text) {
  ReleaseAndShow(id, text);
  return JobOutcome::Failed;
}

JobOutcome WriteFloppyThread(JobOwner& owner, const JobDescription& job) {
  CWriteFloppyJob writeJob(owner, job);
  return writeJob.Run();
}

}  // namespace dw
