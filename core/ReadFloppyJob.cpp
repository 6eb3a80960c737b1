// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Containers.h"
#include "DescriptionTrailer.h"
#include "FileChecks.h"
#include "FileNames.h"
#include "Jobs.h"
#include "MediaTable.h"
#include "Messages.h"
#include "Progress.h"
#include "RescueMap.h"

namespace dw {

CReadFloppyJob::CReadFloppyJob(JobOwner& owner, const JobDescription& job)
    : owner_(owner),
      job_(job),
      mapPath_(MapPathFor(job.imagePath)),
      chunkSize_(job.emergency ? kEmergencyChunkSize : kChunkSize),
      buffer_(chunkSize_) {}

JobOutcome CReadFloppyJob::Run() {
  const JobOutcome outcome = Transfer();
  Release();
  return PostJobOutcome(owner_, WM_READ_JOB_STATUS, outcome);
}

// The device first, then the image and the map that have not taken their
// places (they are removed).
void CReadFloppyJob::Release() {
  open_.Release();
  map_.Close();
}

// Every chunk of the medium from its first sector on, into the image, and
// one read more: the medium is complete once the previous pass reached its
// end, and that last read, which lies past it, is dropped with its outcome.
// An emergency read then reads its unreadable sectors again.
JobOutcome CReadFloppyJob::Transfer() {
  // Nothing has changed until the first sector is read.
  if (OpenDevice() != 0) return JobOutcome::Refused;
  if (job_.resume) return Resume();
  if (OpenOutput() != 0) return JobOutcome::Refused;
  TransferState& state = owner_.Transfer();
  const uint64_t total = static_cast<uint64_t>(medium_.totalSize);
  startTime_ = owner_.Now();
  if (job_.emergency) area_.reserve(static_cast<size_t>(medium_.totalSize));
  uint64_t position = 0;
  for (;;) {
    DeviceError error;
    const int readResult = open_.device->ReadChunk(position, buffer_.data(), chunkSize_, &error);
    if (position >= total) break;
    if (readResult != 0 && !job_.emergency) {
      const MessageToShow failure = SectorFailure(IDS_READ_SECTOR_FAILED, error, job_.drive, owner_);
      return Fail(failure.id, failure.text);
    }
    if (readResult != 0) KeepUnreadable(position);
    if (open_.image.Write(buffer_.data(), chunkSize_) != 0)
      return Fail(IDS_WRITE_IMAGE_FAILED, MessageText(IDS_WRITE_IMAGE_FAILED));
    // An emergency read's sectors may still change in its retry passes: its
    // checksum is taken once the image is complete.
    if (job_.emergency) {
      area_.insert(area_.end(), buffer_.begin(), buffer_.begin() + chunkSize_);
    } else {
      owner_.OnSectorData(buffer_.data(), chunkSize_);
    }
    lastTried_ = position;

    position += chunkSize_;
    UpdateProgress(state, position, medium_.totalSize, owner_.Now() - startTime_);
    if (CancelHonoured(position)) return JobOutcome::Cancelled;
    owner_.PostJobStatus(WM_READ_JOB_STATUS, JOB_PROGRESS);
  }
  if (job_.emergency) {
    const JobOutcome retried = ReadAgain(job_.retries, false);
    if (retried != JobOutcome::Done) return retried;
  }
  return CompleteImage(job_.compressed || !job_.compatible);
}

// An emergency read into an image whose map names unreadable sectors: a copy
// of the image, with every sector the map marks "+" and the trailer as they
// are, takes the read of the other sectors (the passes begin forwards) and
// then the image's place; the old image and map stay as they were until then.
JobOutcome CReadFloppyJob::Resume() {
  RescueMap map;
  if (ReadRescueMap(mapPath_, &map) != 0) return Refuse(IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED));
  if (map.diskBytes != static_cast<uint64_t>(medium_.totalSize)) {
    const std::string kind = std::to_string(map.diskBytes / 1024) + " kB";
    return Refuse(IDS_MAP_DISK_MISMATCH, FormatMessageId(IDS_MAP_DISK_MISMATCH, {job_.imagePath, kind}));
  }
  const JobOutcome copied = CopyOldImage();
  if (copied != JobOutcome::Done) return copied;
  unreadable_ = map.unreadable;
  startTime_ = owner_.Now();
  const JobOutcome read = ReadAgain(job_.retries + 1, true);
  if (read != JobOutcome::Done) return read;
  return CompleteImage(false);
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

// The whole old image, sector area and trailer, into a new file beside it.
// The sector area must be the medium's size, with or without a trailer.
JobOutcome CReadFloppyJob::CopyOldImage() {
  if (RegularFileState(job_.imagePath) != FILE_REGULAR)
    return Refuse(IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED));
  FILE* old = std::fopen(job_.imagePath.c_str(), "rb");
  if (!old) return Refuse(IDS_OPEN_FAILED, FormatMessageId(IDS_OPEN_FAILED, {job_.imagePath}));
  if (open_.image.Create(job_.imagePath, owner_) != 0) {  // its message is shown
    std::fclose(old);
    Release();
    return JobOutcome::Refused;
  }
  unsigned char chunk[kChunkSize];
  uint64_t bytes = 0;
  size_t got = 0;
  bool written = true;
  const uint64_t area = static_cast<uint64_t>(medium_.totalSize);
  while (written && (got = std::fread(chunk, 1, sizeof chunk, old)) > 0) {
    written = open_.image.Write(chunk, static_cast<uint32_t>(got)) == 0;
    const size_t ofArea = bytes >= area ? 0 : static_cast<size_t>(std::min<uint64_t>(got, area - bytes));
    area_.insert(area_.end(), chunk, chunk + ofArea);
    bytes += got;
  }
  const bool readFailed = std::ferror(old) != 0;
  std::fclose(old);
  if (!written) return Fail(IDS_WRITE_IMAGE_FAILED, MessageText(IDS_WRITE_IMAGE_FAILED));
  if (readFailed || (bytes != area && bytes != area + kTrailerSize))
    return Refuse(IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED));
  return JobOutcome::Done;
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

// Up to `passes` passes over the unreadable sectors, each sector alone and
// from the medium itself, the direction changing from pass to pass so that
// the head comes to each from the other side; a sector that reads takes its
// place in the image. The passes are shown with their number; a cancel stops
// them (the image is not complete before the last).
JobOutcome CReadFloppyJob::ReadAgain(int passes, bool forwardFirst) {
  TransferState& state = owner_.Transfer();
  for (int pass = 1; pass <= passes && !unreadable_.empty(); ++pass) {
    std::vector<uint32_t> order = unreadable_;
    if ((pass % 2 == 1) != forwardFirst) std::reverse(order.begin(), order.end());
    state.retrySectors = static_cast<int32_t>(order.size());
    state.retryPasses = passes;
    state.retryPass = pass;
    std::vector<uint32_t> still;
    for (size_t i = 0; i < order.size(); ++i) {
      if (state.cancel) return JobOutcome::Cancelled;
      const JobOutcome read = ReadSectorAgain(order[i], &still);
      if (read != JobOutcome::Done) return read;
      state.percent = static_cast<int32_t>((i + 1) * 100 / order.size());
      owner_.PostJobStatus(WM_READ_JOB_STATUS, JOB_PROGRESS);
    }
    std::sort(still.begin(), still.end());
    unreadable_ = still;
  }
  state.retryPass = 0;
  return JobOutcome::Done;
}

// One sector: into the image when it reads, else kept in `still`.
JobOutcome CReadFloppyJob::ReadSectorAgain(uint32_t sector, std::vector<uint32_t>* still) {
  DeviceError error;
  lastTried_ = static_cast<uint64_t>(sector) * kSectorSize;
  if (open_.device->ReadFromMedium(lastTried_, buffer_.data(), kSectorSize, &error) != 0) {
    still->push_back(sector);
    return JobOutcome::Done;
  }
  if (open_.image.WriteAt(lastTried_, buffer_.data(), kSectorSize) != 0)
    return Fail(IDS_WRITE_IMAGE_FAILED, MessageText(IDS_WRITE_IMAGE_FAILED));
  if (lastTried_ + kSectorSize <= area_.size()) std::memcpy(area_.data() + lastTried_, buffer_.data(), kSectorSize);
  return JobOutcome::Done;
}

// The medium has been read: the finished image (with a new trailer when
// `appendTrailer`) and, for an emergency read, its map take their places,
// the map after the image.
JobOutcome CReadFloppyJob::CompleteImage(bool appendTrailer) {
  open_.CloseDevice();
  CImageWriter& output = open_.image;
  if (output.Finish() != 0) return Fail(IDS_WRITE_IMAGE_FAILED, MessageText(IDS_WRITE_IMAGE_FAILED));
  if (appendTrailer && output.AppendTrailer(job_.description, medium_.sectorsPerTrack) != 0) {
    // No message: the image stays without its trailer, but never in place
    // of an older file of that name.
    if (!output.Replacing()) output.TakePlace(owner_);
    return JobOutcome::Failed;
  }
  if (job_.emergency) {
    owner_.OnSectorData(area_.data(), area_.size());
    const std::string text = FormatRescueMap(static_cast<uint64_t>(medium_.totalSize), unreadable_, lastTried_);
    if (map_.Create(mapPath_, owner_) != 0) {  // its message is shown
      Release();
      return JobOutcome::Failed;
    }
    if (map_.Write(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size())) != 0 ||
        map_.Finish() != 0)
      return Fail(IDS_CREATE_FAILED, FormatMessageId(IDS_CREATE_FAILED, {mapPath_}));
  }
  // TakePlace shows its own message, with the image removed.
  if (output.TakePlace(owner_) != 0) {
    Release();
    return JobOutcome::Failed;
  }
  return PlaceMap();
}

// After the image: an emergency read's map takes its place (a map that
// cannot is removed rather than left describing an older image); any other
// read leaves no map of an older image of that name behind.
JobOutcome CReadFloppyJob::PlaceMap() {
  if (!job_.emergency) {
    if (RegularFileState(mapPath_) == FILE_REGULAR) std::remove(mapPath_.c_str());
    return JobOutcome::Done;
  }
  if (map_.TakePlace(owner_) != 0) {  // its message is shown
    std::remove(mapPath_.c_str());
    return JobOutcome::Failed;
  }
  owner_.Transfer().unreadableSectors = static_cast<uint32_t>(unreadable_.size());
  if (unreadable_.empty()) return JobOutcome::Done;
  owner_.ShowMessage(IDS_UNREADABLE_SECTORS,
                     FormatMessageId(IDS_UNREADABLE_SECTORS,
                                     {static_cast<long>(unreadable_.size()), UnreadableSectorList(), mapPath_}),
                     MsgIcon::Information, MsgButtons::Ok);
  return JobOutcome::DoneWithLosses;
}

// Cylinder/head/sector of each unreadable sector, at most kListedSectors of
// them; the map names them all.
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
  Release();
  owner_.ShowMessage(id, text, MsgIcon::Stop, MsgButtons::Ok);
  return JobOutcome::Failed;
}

// The same for a refusal: nothing was changed.
JobOutcome CReadFloppyJob::Refuse(int id, const std::string& text) {
  Fail(id, text);
  return JobOutcome::Refused;
}

JobOutcome ReadFloppyThread(JobOwner& owner, const JobDescription& job) {
  CReadFloppyJob readJob(owner, job);
  return readJob.Run();
}

}  // namespace dw
