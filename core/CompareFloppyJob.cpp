// SPDX-License-Identifier: MIT
// The compare job (the Linux program's --compare): detects the medium, reads
// the image whole, and compares the disk with it, writing nothing.
#include "ImageArea.h"
#include "Jobs.h"
#include "Messages.h"
#include "VerifyFloppy.h"

namespace dw {

CCompareFloppyJob::CCompareFloppyJob(JobEnvironment& environment, JobEvents& events, const JobDescription& job)
    : environment_(environment), events_(events), job_(job) {}

JobOutcome CCompareFloppyJob::Run() {
  const JobOutcome outcome = Compare();
  // Compare returns from many places, so what it opened is released here, before the outcome is
  // posted.
  open_.Release();
  return PostJobOutcome(events_, JobKind::Compare, outcome);
}

JobOutcome CCompareFloppyJob::Compare() {
  open_.device = environment_.CreateDevice(job_.drive);
  // The medium comes first because the image is loaded against it.
  if (DetectMedium(*open_.device, DeviceAccess::Read, job_.drive, &medium_, events_) != 0) return JobOutcome::Failed;
  TransferState& state = events_.Transfer();
  state.SetKindText(medium_.kindText);
  const int loaded = LoadImageArea(job_, medium_, open_.image, environment_.OpenImageInput(), events_, &area_,
                                   ImageUse::Compare);
  // An image of another size counts as a difference, not a failure. The sector comparison is never
  // reached then, so the result is recorded here.
  if (loaded == IMAGE_LOAD_WRONG_SIZE) {
    state.comparison = COMPARISON_SIZE_DIFFERS;
    return JobOutcome::Differs;
  }
  if (loaded != IMAGE_LOADED) return loaded == IMAGE_LOAD_FAILED ? JobOutcome::Failed : JobOutcome::Refused;
  events_.OnSectorData(area_.data(), area_.size());
  DeviceError error;
  // Opened only once the whole image is in memory, so an image that fails to load ends the job
  // before this.
  if (open_.device->Open(DeviceAccess::Read, &error) != 0) {
    ShowDeviceOpenFailure(error, job_.drive, events_);
    return JobOutcome::Failed;
  }
  const DiskComparison compared =
      CompareDiskWithArea(*open_.device, area_, medium_, job_, environment_, events_, JobKind::Compare);
  // Nothing is held open while the message below is shown. Run calls Release again afterwards, so
  // it must bear being repeated.
  open_.Release();
  if (compared.result == COMPARISON_EQUAL) return JobOutcome::Done;
  if (compared.result == COMPARISON_DIFFERS) return JobOutcome::Differs;
  if (compared.result == COMPARISON_NONE) return JobOutcome::Cancelled;
  // What remains is a disk that could not be read through: compared.sector and compared.errorCode
  // give the message its place and cause.
  events_.ShowMessage(
      IDS_COMPARE_UNREADABLE,
      SectorAddressText(IDS_COMPARE_UNREADABLE, compared.sector, medium_.sectorsPerTrack, compared.errorCode),
      MsgIcon::Stop, MsgButtons::Ok);
  return JobOutcome::Failed;
}

}  // namespace dw
