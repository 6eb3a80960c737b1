// SPDX-License-Identifier: MIT
#include "ImageArea.h"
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

CWriteFloppyJob::CWriteFloppyJob(JobEnvironment& environment, JobEvents& events, const JobDescription& job)
    : environment_(environment), events_(events), job_(job) {}

JobOutcome CWriteFloppyJob::Run() {
  JobOutcome outcome = Transfer();
  open_.Release();
  if (outcome == JobOutcome::Done && job_.verify)
    outcome = VerifyWrittenFloppy(*open_.device, area_, job_, medium_, environment_, events_);
  return PostJobOutcome(events_, JobKind::Write, outcome);
}

// The image's sector area, read and checked whole first, onto the disk from
// its first sector on. Its size is exactly the medium's, so nothing is ever
// written past the medium's end.
JobOutcome CWriteFloppyJob::Transfer() {
  // Nothing has changed until the first sector is written.
  if (LoadImage() != IMAGE_LOADED) return JobOutcome::Refused;
  events_.OnSectorData(area_.data(), area_.size());
  if (OpenDevice() != 0) return JobOutcome::Refused;
  TransferState& state = events_.Transfer();
  const uint64_t total = area_.size();
  startTime_ = environment_.Now();
  for (uint64_t position = 0; position < total;) {
    const uint32_t bytes = total - position < kChunkSize ? static_cast<uint32_t>(total - position) : kChunkSize;
    DeviceError error;
    if (open_.device->WriteChunk(position, area_.data() + position, bytes, &error) != 0) return FailWrite(error);

    position += bytes;
    UpdateProgress(state, position, medium_.totalSize, environment_.Now() - startTime_);
    if (CancelHonoured(position)) return JobOutcome::Cancelled;
    events_.OnJobStatus(JobKind::Write, JOB_PROGRESS);
  }
  // The disk holds the image once the medium has taken all of it.
  DeviceError error;
  if (open_.device->Finish(&error) != 0) return FailWrite(error);
  state.written = 1;
  return JobOutcome::Done;
}

// Detects the medium and compares it with the image's recorded kind. 0, or
// -1 after the message.
int CWriteFloppyJob::DetectDisk() {
  open_.device = environment_.CreateDevice(job_.drive);
  if (DetectMedium(*open_.device, DeviceAccess::Write, job_.drive, &medium_, events_) != 0 ||
      CheckMediumMatch(job_.imageSectorsPerTrack, medium_.sectorsPerTrack, events_) != 0)
    return -1;
  events_.Transfer().SetKindText(medium_.kindText);
  return 0;
}

// The medium detected and the image, whole and checked, before the device
// is opened for writing. An ImageLoadResult; a size that is not the
// medium's is refused here.
int CWriteFloppyJob::LoadImage() {
  const int loaded = DetectAndLoad();
  if (loaded != IMAGE_LOAD_WRONG_SIZE) return loaded;
  ShowStop(events_, IDS_IMAGE_SIZE_MISMATCH, FormatMessageId(IDS_IMAGE_SIZE_MISMATCH, {medium_.kindText}));
  return IMAGE_LOAD_REFUSED;
}

// Opens the device for writing. 0, or -1 after the message.
int CWriteFloppyJob::OpenDevice() {
  DeviceError error;
  if (open_.device->Open(DeviceAccess::Write, &error) == 0) return 0;
  ShowDeviceOpenFailure(error, job_.drive, events_);
  return -1;
}

// A cancel once the last chunk is on the disk comes too late to stop
// anything: the job ends as done where its owner can say so.
bool CWriteFloppyJob::CancelHonoured(uint64_t position) const {
  return events_.Transfer().cancel &&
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
  const MessageToShow failure = SectorFailure(id, error, job_.drive, events_);
  return Fail(failure.id, failure.text);
}

// Releases everything first, so that the drive is free while the message
// waits for the user.
void CWriteFloppyJob::ReleaseAndShow(int id, const std::string& text) {
  open_.Release();
  ShowStop(events_, id, text);
}

JobOutcome CWriteFloppyJob::Fail(int id, const std::string& text) {
  ReleaseAndShow(id, text);
  return JobOutcome::Failed;
}

}  // namespace dw
