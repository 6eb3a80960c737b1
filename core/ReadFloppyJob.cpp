// SPDX-License-Identifier: MIT
#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Containers.h"
#include "DescriptionTrailer.h"
#include "FileChecks.h"
#include "FileNames.h"
#include "Jobs.h"
#include "MediaTable.h"
#include "MediumWatch.h"
#include "Messages.h"
#include "Platform.h"
#include "Progress.h"
#include "RescueMap.h"

namespace dw {

CReadFloppyJob::CReadFloppyJob(JobEnvironment& environment, JobEvents& events, const JobDescription& job)
    : environment_(environment),
      events_(events),
      job_(job),
      mapPath_(MapPathFor(job.imagePath)),
      chunkSize_(job.emergency ? kEmergencyChunkSize : kChunkSize),
      buffer_(chunkSize_) {}

JobOutcome CReadFloppyJob::Run() {
  // The map of an earlier read, as it was: only that file is ever removed.
  RescueMap old;
  if (ReadMapText(mapPath_, &oldMap_) == 0 && ParseRescueMap(oldMap_, &old) == 0)
    oldMapNamesImage_ = !old.identity.empty();
  const JobOutcome outcome = Transfer();
  Release();
  return PostJobOutcome(events_, Kind(), outcome);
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
  if (job_.emergency && CreateMap() != 0) return JobOutcome::Refused;
  TransferState& state = events_.Transfer();
  const uint64_t total = static_cast<uint64_t>(medium_.totalSize);
  startTime_ = environment_.Now();
  if (job_.emergency) area_.reserve(static_cast<size_t>(medium_.totalSize));
  uint64_t position = 0;
  for (;;) {
    DeviceError error;
    const int readResult = ReadWatched(position, chunkSize_, false, &error);
    if (position >= total) break;
    if (readResult != 0 && !job_.emergency) {
      const MessageToShow failure = ReadSectorFailure(error, job_.drive, events_);
      return Fail(failure.id, failure.text);
    }
    if (readResult != 0) KeepUnreadable(position);
    if (open_.image.Write(buffer_.data(), chunkSize_) != 0)
      return FailImageWrite();
    // An emergency read's sectors may still change in its retry passes: its
    // checksum is taken once the image is complete.
    if (job_.emergency) {
      area_.insert(area_.end(), buffer_.begin(), buffer_.begin() + chunkSize_);
    } else {
      events_.OnSectorData(buffer_.data(), chunkSize_);
    }
    lastTried_ = position;

    position += chunkSize_;
    UpdateProgress(state, position, medium_.totalSize, environment_.Now() - startTime_);
    if (CancelHonoured(position)) return JobOutcome::Cancelled;
    events_.OnJobStatus(Kind(), JOB_PROGRESS);
  }
  if (job_.emergency) {
    // Each unreadable sector is tried N + 2 times in all, as often as
    // ddrescue -r N tries it (its copy, trim and N retry passes): one pass
    // more than asked for, unless the first pass tried each twice already.
    const JobOutcome retried = ReadAgain(job_.retries + 2 - open_.device->FirstPassTries(), false);
    if (retried != JobOutcome::Done) return retried;
  }
  return CompleteImage(job_.compressed || !job_.compatible);
}

// An emergency read into an image whose map names unreadable sectors: a copy
// of the image, with every sector the map marks "+" and the trailer as they
// are, takes the read of the other sectors (the passes begin forwards) and
// then the image's place; the old image and map stay as they were until then.
// Sectors the map marks "+" are read again first: a disk that differs there
// is another disk, and the resume is refused.
JobOutcome CReadFloppyJob::Resume() {
  RescueMap map;
  if (ReadRescueMap(mapPath_, &map) != 0)
    return Refuse(IDS_MAP_REJECTED, FormatMessageId(IDS_MAP_REJECTED, {mapPath_}));
  if (map.diskBytes != static_cast<uint64_t>(medium_.totalSize)) {
    const std::string kind = std::to_string(map.diskBytes / 1024) + " kB";
    return Refuse(IDS_MAP_DISK_MISMATCH, FormatMessageId(IDS_MAP_DISK_MISMATCH, {job_.imagePath, kind}));
  }
  EarlierRead earlier;
  const EarlierMap found = FindEarlierRead(job_.imagePath, &earlier);
  if (found == EarlierMap::Stale)
    return Refuse(IDS_MAP_STALE, FormatMessageId(IDS_MAP_STALE, {mapPath_, job_.imagePath}));
  if (found != EarlierMap::Usable) return Refuse(IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED));
  // A description given for the resume goes into a new trailer; else the
  // old trailer (or none) stays.
  const bool newTrailer = !job_.description.empty();
  const JobOutcome copied = CopyOldImage(earlier.imageBytes, newTrailer);
  if (copied != JobOutcome::Done) return copied;
  if (CreateMap() != 0) return JobOutcome::Refused;
  const JobOutcome same = CheckSameDisk(earlier.toRead);
  if (same != JobOutcome::Done) return same;
  unreadable_ = earlier.toRead;
  events_.Transfer().resumedSectors = static_cast<uint32_t>(unreadable_.size());
  startTime_ = environment_.Now();
  const JobOutcome read = ReadAgain(job_.retries + 1, true);
  if (read != JobOutcome::Done) return read;
  return CompleteImage(newTrailer);
}

namespace {

// Sectors a resume reads again to know the disk: the boot sector, the first
// sectors of the first FAT, and one in each eighth of the disk; each the
// first sector from there on (within a track) that the earlier read has in
// the image.
std::vector<uint32_t> IdentitySectors(const std::vector<uint32_t>& toRead, uint32_t sectors) {
  std::vector<uint32_t> chosen;
  std::vector<uint32_t> starts = {0, 1, 2};
  for (uint32_t k = 0; k < 8; ++k) starts.push_back((2 * k + 1) * sectors / 16);
  for (uint32_t start : starts) {
    for (uint32_t s = start; s < start + 18 && s < sectors; ++s) {
      if (std::binary_search(toRead.begin(), toRead.end(), s)) continue;
      if (chosen.empty() || chosen.back() < s) chosen.push_back(s);
      break;
    }
  }
  return chosen;
}

}  // namespace

// The sectors IdentitySectors names, each alone from the medium, against
// the image's copy: Done when every one that reads is as in the image.
JobOutcome CReadFloppyJob::CheckSameDisk(const std::vector<uint32_t>& toRead) {
  const uint32_t sectors = static_cast<uint32_t>(medium_.totalSize / kSectorSize);
  uint32_t compared = 0;
  for (uint32_t sector : IdentitySectors(toRead, sectors)) {
    if (events_.Transfer().cancel) return JobOutcome::Cancelled;
    const uint64_t at = static_cast<uint64_t>(sector) * kSectorSize;
    DeviceError error;
    const int read = open_.device->ReadFromMedium(at, buffer_.data(), kSectorSize, &error);
    events_.Transfer().identitySectors = ++compared;
    CountResumeRead();
    if (read != 0 || std::memcmp(buffer_.data(), area_.data() + at, kSectorSize) == 0) continue;
    const SectorAddress address = AddressOfSector(sector, medium_.sectorsPerTrack);
    return Refuse(IDS_RESUME_OTHER_DISK, FormatMessageId(IDS_RESUME_OTHER_DISK, {job_.drive, job_.imagePath,
                                                                                 address.cylinder, address.head,
                                                                                 address.sector}));
  }
  return JobOutcome::Done;
}

// Detects the medium and opens the device for reading. 0, or -1 after the message.
int CReadFloppyJob::OpenDevice() {
  open_.device = environment_.CreateDevice(job_.drive);
  if (DetectMedium(*open_.device, DeviceAccess::Read, job_.drive, &medium_, events_) != 0) return -1;
  events_.Transfer().SetKindText(medium_.kindText);
  DeviceError error;
  if (open_.device->Open(DeviceAccess::Read, &error) == 0) return 0;
  ShowDeviceOpenFailure(error, job_.drive, events_);
  return -1;
}

// Checks the target and creates the new output beside it (after the stub
// for .exe) and, for compressed forms, a bzip2 write stream on it, all
// before the first sector is read. 0, or -1 after the message, with nothing
// left behind.
int CReadFloppyJob::OpenOutput() {
  FILE* program = nullptr;
  if (job_.compressed && HasExtension(job_.imagePath, ".exe")) {
    program = OpenStubSource(environment_.StubSourcePath(), events_);
    if (!program) return -1;
  }
  CImageWriter& output = open_.image;
  if (output.Create(job_.imagePath, events_) != 0) {  // its message is shown
    if (program) std::fclose(program);
    open_.Release();
    return -1;
  }
  int copied = STUB_COPIED;
  if (program) copied = CopyStub(program, output.File());
  if (program) std::fclose(program);
  const uint64_t area = static_cast<uint64_t>(medium_.totalSize);
  if (copied == STUB_COPIED && job_.compressed && output.StartCompressed(area) != 0) copied = STUB_WRITE_FAILED;
  if (copied == STUB_COPIED) return 0;
  if (copied == STUB_READ_FAILED) {
    Fail(IDS_STUB_SOURCE_FAILED, FormatMessageId(IDS_STUB_SOURCE_FAILED, {environment_.StubSourcePath()}),
         MsgKind::StubSourceFailed);
  } else {
    Fail(IDS_CREATE_FAILED, FormatMessageId(IDS_CREATE_FAILED, {job_.imagePath}));
  }
  return -1;
}

// The whole old image of `imageBytes`, sector area and trailer (not the
// trailer when `areaOnly`), into a new file beside it. The sector area is
// the medium's size, with or without a trailer, or shorter (the missing
// sectors are zeros until they are read).
JobOutcome CReadFloppyJob::CopyOldImage(uint64_t imageBytes, bool areaOnly) {
  if (RegularFileState(job_.imagePath) != FILE_REGULAR)
    return Refuse(IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED));
  FILE* old = std::fopen(job_.imagePath.c_str(), "rb");
  if (!old) return Refuse(IDS_OPEN_FAILED, FormatMessageId(IDS_OPEN_FAILED, {job_.imagePath}));
  if (open_.image.Create(job_.imagePath, events_) != 0) {  // its message is shown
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
    const size_t ofArea = bytes >= area ? 0 : static_cast<size_t>(std::min<uint64_t>(got, area - bytes));
    written = open_.image.Write(chunk, static_cast<uint32_t>(areaOnly ? ofArea : got)) == 0;
    area_.insert(area_.end(), chunk, chunk + ofArea);
    bytes += got;
  }
  const bool readFailed = std::ferror(old) != 0;
  std::fclose(old);
  if (!written) return FailImageWrite();
  if (readFailed || bytes != imageBytes || (bytes > area && bytes != area + kTrailerSize))
    return Refuse(IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED));
  if (bytes >= area) return JobOutcome::Done;
  const std::vector<unsigned char> zeros(static_cast<size_t>(area - bytes), 0);
  area_.insert(area_.end(), zeros.begin(), zeros.end());
  if (open_.image.Write(zeros.data(), static_cast<uint32_t>(zeros.size())) != 0)
    return FailImageWrite();
  return JobOutcome::Done;
}

// The new map beside the target, checked as the image's target is and with
// room for the longest map of the medium, before the first sector is read.
// 0, or -1 after the message, with nothing left behind.
int CReadFloppyJob::CreateMap() {
  if (map_.Create(mapPath_, events_, NewFileRole::Map) != 0) {  // its message is shown
    Release();
    return -1;
  }
  if (map_.Reserve(LargestMapText(static_cast<uint64_t>(medium_.totalSize))) == 0) return 0;
  const int error = errno;
  Fail(IDS_CREATE_FAILED_BECAUSE, FormatMessageId(IDS_CREATE_FAILED_BECAUSE, {mapPath_, std::strerror(error)}));
  return -1;
}

// In emergency mode an unreadable sector is saved as zeros, whatever the
// device left in the buffer, so that it cannot pass for data and every later
// sector keeps its offset in the image.
void CReadFloppyJob::KeepUnreadable(uint64_t position) {
  std::memset(buffer_.data(), 0, chunkSize_);
  unreadable_.push_back(static_cast<uint32_t>(position / kSectorSize));
  events_.Transfer().unreadableSectors = static_cast<uint32_t>(unreadable_.size());
}

// A cancel once the last chunk is in the image comes too late to stop
// anything: where the owner can say so, the image is completed and kept and
// the job ends as done.
bool CReadFloppyJob::CancelHonoured(uint64_t position) const {
  return events_.Transfer().cancel &&
         (position < static_cast<uint64_t>(medium_.totalSize) || !job_.cancelWaitsForOutcome);
}

// Up to `passes` passes over the unreadable sectors, each sector alone and
// from the medium itself, the direction changing from pass to pass so that
// the head comes to each from the other side; a sector that reads takes its
// place in the image. The passes are shown with their number; a cancel stops
// them (the image is not complete before the last).
JobOutcome CReadFloppyJob::ReadAgain(int passes, bool forwardFirst) {
  TransferState& state = events_.Transfer();
  for (int pass = 1; pass <= passes && !unreadable_.empty() && !mediumWatch_.Gone(); ++pass) {
    std::vector<uint32_t> order = unreadable_;
    if ((pass % 2 == 1) != forwardFirst) std::reverse(order.begin(), order.end());
    state.BeginRetryPass(static_cast<int32_t>(order.size()), pass, passes);
    std::vector<uint32_t> still;
    for (size_t i = 0; i < order.size(); ++i) {
      if (state.cancel) return JobOutcome::Cancelled;
      const JobOutcome read = ReadSectorAgain(order[i], &still);
      if (read != JobOutcome::Done) return read;
      state.percent = static_cast<int32_t>((i + 1) * 100 / order.size());
      events_.OnJobStatus(Kind(), JOB_PROGRESS);
    }
    std::sort(still.begin(), still.end());
    unreadable_ = still;
  }
  state.retryPass = 0;
  return JobOutcome::Done;
}

void CReadFloppyJob::CountResumeRead() {
  ++resumeReads_;
  events_.Transfer().kBCopied = static_cast<uint32_t>(resumeReads_ * kSectorSize / 1024);
}

// One sector: into the image when it reads, else kept in `still`.
JobOutcome CReadFloppyJob::ReadSectorAgain(uint32_t sector, std::vector<uint32_t>* still) {
  DeviceError error;
  lastTried_ = static_cast<uint64_t>(sector) * kSectorSize;
  // A resume's progress counts what it reads.
  if (job_.resume) CountResumeRead();
  if (ReadWatched(lastTried_, kSectorSize, true, &error) != 0) {
    still->push_back(sector);
    return JobOutcome::Done;
  }
  if (open_.image.WriteAt(lastTried_, buffer_.data(), kSectorSize) != 0)
    return FailImageWrite();
  if (lastTried_ + kSectorSize <= area_.size()) std::memcpy(area_.data() + lastTried_, buffer_.data(), kSectorSize);
  return JobOutcome::Done;
}

// The medium has been read: the finished image (with a new trailer when
// `appendTrailer`) and, for an emergency read, its map take their places.
// The map of the image as it was stops counting first: it names its image's
// SHA-256 (which then no longer matches) or is removed before the image
// takes its place. A map that cannot be written never costs the image.
JobOutcome CReadFloppyJob::CompleteImage(bool appendTrailer) {
  open_.CloseDevice();
  CImageWriter& output = open_.image;
  if (output.Finish() != 0) return FailImageWrite();
  if (appendTrailer && output.AppendTrailer(job_.description, medium_.sectorsPerTrack) != 0) {
    // No message: the image stays without its trailer, but never in place
    // of an older file of that name.
    if (!output.Replacing()) output.TakePlace(events_);
    events_.Transfer().trailerNotWritten = 1;
    return JobOutcome::Failed;
  }
  bool mapWritten = false;
  if (job_.emergency) {
    events_.OnSectorData(area_.data(), area_.size());
    mapWritten = WriteMap() == JobOutcome::Done;
  }
  if (!oldMapNamesImage_) RemoveOldMap();
  // TakePlace shows its own message, with the image removed.
  if (output.TakePlace(events_) != 0) {
    Release();
    return JobOutcome::Failed;
  }
  return PlaceMap(mapWritten);
}

// The map text into the new map, with the SHA-256 of the image's sector
// area. Done, or Failed after the message (the image goes on without it).
JobOutcome CReadFloppyJob::WriteMap() {
  const std::string identity = SectorAreaIdentity(area_.data(), area_.size());
  const std::string text =
      FormatRescueMap(static_cast<uint64_t>(medium_.totalSize), unreadable_, lastTried_, identity);
  if (map_.Write(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size())) == 0 &&
      map_.EndAt(text.size()) == 0 && map_.Finish() == 0)
    return JobOutcome::Done;
  map_.Close();
  events_.ShowMessage(IDS_CREATE_FAILED, FormatMessageId(IDS_CREATE_FAILED, {mapPath_}), MsgIcon::Stop,
                      MsgButtons::Ok);
  return JobOutcome::Failed;
}

// The map that was beside the image when the job began, if it is still
// there as it was; a file another program put there is left alone.
void CReadFloppyJob::RemoveOldMap() {
  std::string now;
  if (oldMap_.empty() || ReadMapText(mapPath_, &now) != 0 || now != oldMap_) return;
  if (std::remove(mapPath_.c_str()) == 0) map_.TargetRemoved();
  oldMap_.clear();
}

// After the image: an emergency read's map takes its place; any other read
// leaves no map of an older image of that name behind. A map that could not
// be written or take its place leaves the image with its losses, named.
JobOutcome CReadFloppyJob::PlaceMap(bool written) {
  if (!job_.emergency) {
    RemoveOldMap();
    return JobOutcome::Done;
  }
  events_.Transfer().unreadableSectors = static_cast<uint32_t>(unreadable_.size());
  if (!written || map_.TakePlace(events_) != 0) {  // its message is shown
    RemoveOldMap();
    events_.Transfer().mapNotWritten = 1;
    events_.ShowMessage(IDS_MAP_NOT_WRITTEN, FormatMessageId(IDS_MAP_NOT_WRITTEN, {job_.imagePath, mapPath_}),
                        MsgIcon::Exclamation, MsgButtons::Ok);
    return JobOutcome::DoneWithLosses;
  }
  if (unreadable_.empty()) return JobOutcome::Done;
  ShowLosses();
  return JobOutcome::DoneWithLosses;
}

// The sectors saved as zeros, or why the read stopped before the end.
void CReadFloppyJob::ShowLosses() {
  if (mediumWatch_.Gone()) {
    const SectorAddress at = AddressOfSector(mediumWatch_.StoppedAt(), medium_.sectorsPerTrack);
    events_.ShowMessage(IDS_MEDIUM_GONE,
                        FormatMessageId(IDS_MEDIUM_GONE, {events_.DriveDisplayName(job_.drive),
                                                          static_cast<long>(mediumWatch_.ErrorCode()), at.cylinder,
                                                          at.head, at.sector, job_.imagePath,
                                                          static_cast<long>(unreadable_.size()), mapPath_}),
                        MsgIcon::Stop, MsgButtons::Ok);
    return;
  }
  events_.ShowMessage(IDS_UNREADABLE_SECTORS,
                      FormatMessageId(IDS_UNREADABLE_SECTORS,
                                      {static_cast<long>(unreadable_.size()), UnreadableSectorList(), mapPath_}),
                      MsgIcon::Information, MsgButtons::Ok);
}

// One read of the drive (from the medium itself with `fromMedium`), watched
// for the disk being taken out: once it is gone, the drive is asked nothing
// more and every read fails at once.
int CReadFloppyJob::ReadWatched(uint64_t position, uint32_t bytes, bool fromMedium, DeviceError* error) {
  if (mediumWatch_.Gone()) return -1;
  const int result = fromMedium ? open_.device->ReadFromMedium(position, buffer_.data(), bytes, error)
                                : open_.device->ReadChunk(position, buffer_.data(), bytes, error);
  mediumWatch_.Note(result, *error, static_cast<uint32_t>(position / kSectorSize));
  return result;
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
JobOutcome CReadFloppyJob::Fail(int id, const std::string& text, MsgKind kind) {
  Release();
  events_.ShowMessage(id, text, MsgIcon::Stop, MsgButtons::Ok, kind);
  return JobOutcome::Failed;
}

// The image could not be written: the message says why where the system did.
JobOutcome CReadFloppyJob::FailImageWrite() {
  const int id = open_.image.FailureMessage();
  return Fail(id, MessageText(id));
}

// The same for a refusal: nothing was changed.
JobOutcome CReadFloppyJob::Refuse(int id, const std::string& text) {
  Fail(id, text);
  return JobOutcome::Refused;
}

}  // namespace dw
