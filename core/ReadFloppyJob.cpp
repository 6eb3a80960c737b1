#include <cstdio>

#include "Containers.h"
#include "DescriptionTrailer.h"
#include "Jobs.h"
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
  if (bz_) BZ2_bzWriteClose(&bzError_, bz_, 1, nullptr, nullptr);
  if (output_) std::fclose(output_);
}

void CReadFloppyJob::Fail(int id, const std::string& text) {
  owner_.ShowMessage(id, text, MsgIcon::Stop, MsgButtons::Ok);
}

// Creates the output file (after the stub for .exe) and, for compressed
// forms, a bzip2 write stream on it. On failure the device is closed and the
// message shown.
int CReadFloppyJob::OpenOutput() {
  if (compressed_ && HasExtension(outputPath_, ".exe")) {
    if (OpenStubCopy(owner_.StubSourcePath(), outputPath_, &output_, owner_) != 0) {
      device_->Close();
      return -1;
    }
  } else {
    output_ = std::fopen(outputPath_.c_str(), "wb");
    if (!output_) {
      device_->Close();
      Fail(IDS_CREATE_FAILED, FormatMessageId(IDS_CREATE_FAILED, {outputPath_}));
      return -1;
    }
  }
  if (!compressed_) return 0;
  bz_ = OpenCompressedWriter(output_, &bzError_);
  if (bzError_ == BZ_OK) return 0;
  // The file just created stays (empty, or holding only the stub).
  int ignored;
  if (bz_) BZ2_bzWriteClose(&ignored, bz_, 1, nullptr, nullptr);
  bz_ = nullptr;
  std::fclose(output_);
  output_ = nullptr;
  device_->Close();
  Fail(IDS_CREATE_FAILED, FormatMessageId(IDS_CREATE_FAILED, {outputPath_}));
  return -1;
}

int CReadFloppyJob::WriteOutput() {
  if (bz_) {
    BZ2_bzWrite(&bzError_, bz_, buffer_.data(), static_cast<int>(chunkSize_));
    return bzError_ == BZ_IO_ERROR ? -1 : 0;
  }
  return std::fwrite(buffer_.data(), 1, chunkSize_, output_) == chunkSize_ ? 0 : -1;
}

// Closes the output without finishing it and deletes the partial file.
void CReadFloppyJob::AbandonOutput() {
  if (bz_) BZ2_bzWriteClose(&bzError_, bz_, 1, nullptr, nullptr);
  bz_ = nullptr;
  if (output_) std::fclose(output_);
  output_ = nullptr;
  std::remove(outputPath_.c_str());
}

// Completes the stream and closes the file. A failure of the last flush
// means the image on disk is incomplete: it is treated as a write failure.
int CReadFloppyJob::FinishOutput() {
  int result = 0;
  if (bz_) {
    BZ2_bzWriteClose(&bzError_, bz_, 0, nullptr, nullptr);
    bz_ = nullptr;
    if (bzError_ == BZ_IO_ERROR) result = -1;
  }
  if (std::fclose(output_) != 0) result = -1;
  output_ = nullptr;
  return result;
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
      if (FinishOutput() != 0) {
        std::remove(outputPath_.c_str());
        Fail(IDS_WRITE_IMAGE_FAILED, MessageText(IDS_WRITE_IMAGE_FAILED));
        owner_.PostJobStatus(WM_READ_JOB_STATUS, JOB_FAILED);
        return -1;
      }
      const bool bareImage = !compressed_ && g_settings.Compatible;
      if (!bareImage && AppendDescriptionTrailer(outputPath_, state.description, medium_.sectorsPerTrack) != 0) {
        owner_.PostJobStatus(WM_READ_JOB_STATUS, JOB_FAILED);
        return -1;
      }
      owner_.PostJobStatus(WM_READ_JOB_STATUS, JOB_DONE);
      return 0;
    }

    if (readResult != 0 && !emergency_) {
      device_->Close();
      AbandonOutput();
      Fail(IDS_READ_SECTOR_FAILED, FormatMessageId(IDS_READ_SECTOR_FAILED, {error.code}));
      owner_.PostJobStatus(WM_READ_JOB_STATUS, JOB_FAILED);
      return -1;
    }
    // In emergency mode a bad sector is written as the buffer was left, so
    // that every later sector keeps its offset in the image.

    if (WriteOutput() != 0) {
      AbandonOutput();
      device_->Close();
      Fail(IDS_WRITE_IMAGE_FAILED, MessageText(IDS_WRITE_IMAGE_FAILED));
      owner_.PostJobStatus(WM_READ_JOB_STATUS, JOB_FAILED);
      return -1;
    }

    position += chunkSize_;
    UpdateProgress(state, position, medium_.totalSize, owner_.Now() - startTime_);

    if (state.cancel) {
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
