#include <cstdio>
#include <cstring>

#include "Containers.h"
#include "DescriptionTrailer.h"
#include "FileReplace.h"
#include "Jobs.h"
#include "MediaTable.h"
#include "Messages.h"
#include "Settings.h"

namespace dw {

std::string RateText(uint32_t kBCopied, long long elapsedSeconds) {
  if (elapsedSeconds <= 0) return "0";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(kBCopied) / static_cast<double>(elapsedSeconds));
  return text;
}

void UpdateProgress(TransferState& state, uint64_t bytesDone, long long totalSize, long long elapsedSeconds) {
  state.percent = static_cast<int32_t>(bytesDone * 100 / static_cast<uint64_t>(totalSize));
  state.kBCopied = static_cast<uint32_t>(bytesDone / 1024);
  state.SetRateText(RateText(state.kBCopied, elapsedSeconds));
}

bool HasExtension(const std::string& name, const char* ext) {
  const size_t n = 4;
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char a = name[name.size() - n + i];
    char b = ext[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

CReadFloppyJob::CReadFloppyJob(JobOwner& owner)
    : owner_(owner),
      drive_(g_settings.FDLetter),
      outputPath_(owner.Transfer().readImagePath),
      chunkSize_(g_settings.Emergency ? kEmergencyChunkSize : kChunkSize),
      emergency_(g_settings.Emergency != 0),
      compressed_(owner.Transfer().compressed != 0) {
  buffer_.resize(chunkSize_);
}

CReadFloppyJob::~CReadFloppyJob() {
  if (device_) device_->Close();
  AbandonOutput();
}

void CReadFloppyJob::Fail(int id, const std::string& text) {
  owner_.ShowMessage(id, text, MsgIcon::Stop, MsgButtons::Ok);
}

// Creates the temporary output beside the target (after the stub for .exe)
// and, for compressed forms, a bzip2 write stream on it. On failure the
// device is closed, nothing is left behind and the message shown.
int CReadFloppyJob::OpenOutput() {
  FILE* program = nullptr;
  if (compressed_ && HasExtension(outputPath_, ".exe")) {
    program = OpenStubSource(owner_.StubSourcePath(), owner_);
    if (!program) {
      device_->Close();
      return -1;
    }
  }
  // The target is checked and the file created before the first sector is read.
  if (output_.Create(outputPath_, owner_) != 0) {
    if (program) std::fclose(program);
    device_->Close();
    return -1;
  }
  int copied = STUB_COPIED;
  if (program) copied = CopyStub(program, output_.Stream());
  if (program) std::fclose(program);
  if (copied == STUB_COPIED && compressed_) {
    bz_ = OpenCompressedWriter(output_.Stream(), &bzError_);
    if (bzError_ != BZ_OK) copied = STUB_WRITE_FAILED;
  }
  if (copied == STUB_COPIED) return 0;
  device_->Close();
  AbandonOutput();
  if (copied == STUB_READ_FAILED) {
    Fail(IDS_STUB_SOURCE_FAILED, FormatMessageId(IDS_STUB_SOURCE_FAILED, {owner_.StubSourcePath()}));
  } else {
    Fail(IDS_CREATE_FAILED, FormatMessageId(IDS_CREATE_FAILED, {outputPath_}));
  }
  return -1;
}

int CReadFloppyJob::WriteOutput() {
  if (bz_) {
    BZ2_bzWrite(&bzError_, bz_, buffer_.data(), static_cast<int>(chunkSize_));
    return bzError_ == BZ_IO_ERROR ? -1 : 0;
  }
  return std::fwrite(buffer_.data(), 1, chunkSize_, output_.Stream()) == chunkSize_ ? 0 : -1;
}

// Closes the output without finishing it and deletes the temporary file;
// an old file of the output's name stays as it was.
void CReadFloppyJob::AbandonOutput() {
  if (bz_) BZ2_bzWriteClose(&bzError_, bz_, 1, nullptr, nullptr);
  bz_ = nullptr;
  output_.Abandon();
}

// Completes the stream and flushes the sector area to the file. A failure
// of the last flush means the image is incomplete: a write failure.
int CReadFloppyJob::FinishOutput() {
  int result = 0;
  if (bz_) {
    BZ2_bzWriteClose(&bzError_, bz_, 0, nullptr, nullptr);
    bz_ = nullptr;
    if (bzError_ == BZ_IO_ERROR) result = -1;
  }
  if (std::fflush(output_.Stream()) != 0) result = -1;
  return result;
}

// The medium has been read: the finished image takes the output's place.
int CReadFloppyJob::CompleteOutput() {
  TransferState& state = owner_.Transfer();
  if (FinishOutput() != 0) {
    AbandonOutput();
    Fail(IDS_WRITE_IMAGE_FAILED, MessageText(IDS_WRITE_IMAGE_FAILED));
    return -1;
  }
  const bool bareImage = !compressed_ && g_settings.Compatible;
  if (!bareImage && AppendDescriptionTrailer(output_.Stream(), state.description, medium_.sectorsPerTrack) != 0) {
    // No message: the image stays without its trailer, but never in place
    // of an older file of that name.
    if (!output_.Replacing()) output_.Commit(owner_);
    AbandonOutput();
    return -1;
  }
  // Commit shows its own message.
  if (output_.Commit(owner_) != 0) {
    AbandonOutput();
    return -1;
  }
  return 0;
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

int CReadFloppyJob::Run() {
  TransferState& state = owner_.Transfer();
  device_ = owner_.CreateDevice(drive_);
  if (DetectMedium(*device_, DeviceAccess::Read, drive_, &medium_, owner_) != 0) {
    owner_.PostJobStatus(WM_READ_JOB_STATUS, JOB_FAILED);
    return -1;
  }
  state.SetKindText(medium_.kindText);

  DeviceError error;
  if (device_->Open(DeviceAccess::Read, &error) != 0) {
    ShowDeviceOpenFailure(error, drive_, owner_);
    owner_.PostJobStatus(WM_READ_JOB_STATUS, JOB_FAILED);
    return -1;
  }
  if (OpenOutput() != 0) {
    owner_.PostJobStatus(WM_READ_JOB_STATUS, JOB_FAILED);
    return -1;
  }

  startTime_ = owner_.Now();
  uint64_t position = 0;
  for (;;) {
    int readResult = device_->ReadChunk(position, buffer_.data(), chunkSize_, &error);

    // The medium is complete once the previous pass reached its end: this
    // read lay past it, and its data and outcome are dropped.
    if (state.kBCopied >= static_cast<uint64_t>(medium_.totalSize) / 1024) {
      device_->Close();
      if (CompleteOutput() != 0) {
        owner_.PostJobStatus(WM_READ_JOB_STATUS, JOB_FAILED);
        return -1;
      }
      if (!unreadable_.empty())
        owner_.ShowMessage(IDS_UNREADABLE_SECTORS,
                           FormatMessageId(IDS_UNREADABLE_SECTORS,
                                           {static_cast<long>(unreadable_.size()), UnreadableSectorList()}),
                           MsgIcon::Information, MsgButtons::Ok);
      owner_.PostJobStatus(WM_READ_JOB_STATUS, JOB_DONE);
      return 0;
    }

    if (readResult != 0 && !emergency_) {
      device_->Close();
      AbandonOutput();
      const MessageToShow failure = SectorFailure(IDS_READ_SECTOR_FAILED, error, drive_, owner_);
      Fail(failure.id, failure.text);
      owner_.PostJobStatus(WM_READ_JOB_STATUS, JOB_FAILED);
      return -1;
    }
    // In emergency mode an unreadable sector is saved as zeros, whatever the
    // device left in the buffer, so that it cannot pass for data and every
    // later sector keeps its offset in the image.
    if (readResult != 0) {
      std::memset(buffer_.data(), 0, chunkSize_);
      unreadable_.push_back(static_cast<uint32_t>(position / kSectorSize));
    }

    if (WriteOutput() != 0) {
      AbandonOutput();
      device_->Close();
      Fail(IDS_WRITE_IMAGE_FAILED, MessageText(IDS_WRITE_IMAGE_FAILED));
      owner_.PostJobStatus(WM_READ_JOB_STATUS, JOB_FAILED);
      return -1;
    }

    position += chunkSize_;
    UpdateProgress(state, position, medium_.totalSize, owner_.Now() - startTime_);

    // A cancel once the last chunk is in the image comes too late to stop
    // anything: where the owner can say so, the image is completed and kept
    // and the job ends as done.
    if (state.cancel && (position < static_cast<uint64_t>(medium_.totalSize) || !state.cancelWaitsForOutcome)) {
      device_->Close();
      AbandonOutput();
      return -1;
    }
    owner_.PostJobStatus(WM_READ_JOB_STATUS, JOB_PROGRESS);
  }
}

unsigned ReadFloppyThread(JobOwner* owner) {
  CReadFloppyJob job(*owner);
  job.Run();
  return 0;
}

}  // namespace dw
