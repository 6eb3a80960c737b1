#include <cstdio>
#include <cstring>

#include "Containers.h"
#include "DescriptionTrailer.h"
#include "Jobs.h"
#include "Messages.h"
#include "Settings.h"
#include "VerifyFloppy.h"

namespace dw {

CWriteFloppyJob::CWriteFloppyJob(JobOwner& owner)
    : owner_(owner),
      buffer_(kChunkSize),
      drive_(g_settings.FDLetter),
      imagePath_(owner.Transfer().writeImagePath),
      imageSectorsPerTrack_(owner.Transfer().imageSectorsPerTrack),
      compressed_(owner.Transfer().compressed != 0) {}

CWriteFloppyJob::~CWriteFloppyJob() {
  if (device_) device_->Close();
  CloseInput();
}

// Opens the image: compressed forms as a stdio stream with a bzip2 reader
// (behind the stub for .exe), plain images as a file. On failure the device
// is closed and the message shown.
int CWriteFloppyJob::OpenInput() {
  input_ = std::fopen(imagePath_.c_str(), "rb");
  if (!input_) {
    device_->Close();
    owner_.ShowMessage(IDS_OPEN_FAILED, FormatMessageId(IDS_OPEN_FAILED, {imagePath_}), MsgIcon::Stop,
                       MsgButtons::Ok);
    return -1;
  }
  if (!compressed_) return 0;
  if (HasExtension(imagePath_, ".exe") && FindStreamStart(input_, owner_) != 0) {
    device_->Close();
    CloseInput();
    return -1;
  }
  bz_ = OpenCompressedReader(input_, &bzError_);
  if (bzError_ != BZ_OK) {
    device_->Close();
    CloseInput();
    owner_.ShowMessage(IDS_OPEN_FAILED, FormatMessageId(IDS_OPEN_FAILED, {imagePath_}), MsgIcon::Stop,
                       MsgButtons::Ok);
    return -1;
  }
  return 0;
}

// Up to one chunk of image data; 0 bytes at the end of the data (and for a
// damaged stream), -1 on a read failure.
long CWriteFloppyJob::ReadInput() {
  if (bz_) {
    int got = BZ2_bzRead(&bzError_, bz_, buffer_.data(), static_cast<int>(kChunkSize));
    if (bzError_ == BZ_IO_ERROR) return -1;
    if (bzError_ != BZ_OK && bzError_ != BZ_STREAM_END) return 0;
    return got > 0 ? got : 0;
  }
  size_t got = std::fread(buffer_.data(), 1, kChunkSize, input_);
  if (got == 0 && std::ferror(input_)) return -1;
  return static_cast<long>(got);
}

void CWriteFloppyJob::CloseInput() {
  if (bz_) {
    int ignored;
    BZ2_bzReadClose(&ignored, bz_);
    bz_ = nullptr;
  }
  if (input_) std::fclose(input_);
  input_ = nullptr;
}

void CWriteFloppyJob::ShowWriteFailure(const DeviceError& error) {
  if (error.writeProtected) {
    owner_.ShowMessage(IDS_WRITE_PROTECTED, MessageText(IDS_WRITE_PROTECTED), MsgIcon::Stop, MsgButtons::Ok);
    return;
  }
  int id = imageSectorsPerTrack_ != 0 ? IDS_WRITE_SECTOR_FAILED : IDS_WRITE_SECTOR_CHECK;
  owner_.ShowMessage(id, FormatMessageId(id, {error.code}), MsgIcon::Stop, MsgButtons::Ok);
}

int CWriteFloppyJob::Run() {
  TransferState& state = owner_.Transfer();
  device_ = owner_.CreateDevice(drive_);
  if (DetectMedium(*device_, DeviceAccess::Write, drive_, &medium_, owner_) != 0 ||
      CheckMediumMatch(imageSectorsPerTrack_, medium_.sectorsPerTrack, owner_) != 0) {
    owner_.PostJobStatus(WM_WRITE_JOB_STATUS, JOB_FAILED);
    return -1;
  }
  state.SetKindText(medium_.kindText);

  DeviceError error;
  if (device_->Open(DeviceAccess::Write, &error) != 0) {
    ShowDeviceOpenFailure(error, drive_, owner_);
    owner_.PostJobStatus(WM_WRITE_JOB_STATUS, JOB_FAILED);
    return -1;
  }
  if (OpenInput() != 0) {
    owner_.PostJobStatus(WM_WRITE_JOB_STATUS, JOB_FAILED);
    return -1;
  }

  startTime_ = owner_.Now();
  uint64_t position = 0;
  for (;;) {
    long got = ReadInput();
    if (got < 0) {
      device_->Close();
      CloseInput();
      owner_.ShowMessage(IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED), MsgIcon::Stop, MsgButtons::Ok);
      owner_.PostJobStatus(WM_WRITE_JOB_STATUS, JOB_FAILED);
      return -1;
    }
    // No more data, or the 1024-byte trailer of an .img: the image is complete.
    if (got == 0 || got == kTrailerSize) {
      device_->Close();
      CloseInput();
      if (g_settings.Verify) return VerifyWrittenFloppy(*device_, imagePath_, compressed_, medium_, drive_, owner_);
      owner_.PostJobStatus(WM_WRITE_JOB_STATUS, JOB_DONE);
      return 0;
    }

    // A short last chunk is written as whole sectors; the fill is zeros.
    uint32_t bytes = static_cast<uint32_t>(got);
    uint32_t rounded = (bytes + kSectorSize - 1) / kSectorSize * kSectorSize;
    std::memset(buffer_.data() + bytes, 0, rounded - bytes);

    if (device_->WriteChunk(position, buffer_.data(), rounded, &error) != 0) {
      device_->Close();
      CloseInput();
      ShowWriteFailure(error);
      owner_.PostJobStatus(WM_WRITE_JOB_STATUS, JOB_FAILED);
      return -1;
    }

    position += rounded;
    UpdateProgress(state, position, medium_.totalSize, owner_.Now() - startTime_);

    if (state.cancel) {
      device_->Close();
      CloseInput();
      return -1;
    }
    owner_.PostJobStatus(WM_WRITE_JOB_STATUS, JOB_PROGRESS);
  }
}

unsigned WriteFloppyThread(JobOwner* owner) {
  CWriteFloppyJob job(*owner);
  job.Run();
  return 0;
}

}  // namespace dw
