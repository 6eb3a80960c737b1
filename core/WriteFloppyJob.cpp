#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "Containers.h"
#include "DescriptionTrailer.h"
#include "FileChecks.h"
#include "Jobs.h"
#include "Messages.h"
#include "Settings.h"
#include "VerifyFloppy.h"

namespace dw {

namespace {

// The stream scan of an .exe failed and has shown its message.
constexpr int kScanFailed = -4;

bool IsOpenRegularFile(FILE* file) {
  struct stat st;
  return fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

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

void CWriteFloppyJob::ShowStop(int id, const std::string& text) {
  owner_.ShowMessage(id, text, MsgIcon::Stop, MsgButtons::Ok);
}

void CWriteFloppyJob::RefuseInput(int id, const std::string& text) {
  inputRefused_ = true;
  ShowStop(id, text);
}

// Opens the image and checks all of it before anything is written: the
// image must be a regular file; a compressed image must decode completely,
// end its last stream properly and give exactly the medium's size; a plain
// image's sector area (the file less its trailer) must be exactly that
// size. On failure the device is closed and the message shown.
int CWriteFloppyJob::OpenInput() {
  // Checked before opening: opening a pipe would wait for a writer.
  input_ = owner_.OpenImageInput();
  const int state = input_ ? FILE_REGULAR : RegularFileState(imagePath_);
  if (state == FILE_REGULAR && !input_) input_ = std::fopen(imagePath_.c_str(), "rb");
  if (state == FILE_NOT_REGULAR || (input_ && !IsOpenRegularFile(input_))) {
    device_->Close();
    CloseInput();
    RefuseInput(IDS_NOT_AN_IMAGE_FILE, FormatMessageId(IDS_NOT_AN_IMAGE_FILE, {imagePath_}));
    return -1;
  }
  if (!input_) {
    device_->Close();
    ShowStop(IDS_OPEN_FAILED, FormatMessageId(IDS_OPEN_FAILED, {imagePath_}));
    return -1;
  }
  int checked = compressed_ ? CheckCompressedInput() : CheckPlainInput();
  if (checked == IMAGE_OK && compressed_ && reader_.Open(input_) != 0) {
    device_->Close();
    CloseInput();
    ShowStop(IDS_OPEN_FAILED, FormatMessageId(IDS_OPEN_FAILED, {imagePath_}));
    return -1;
  }
  if (checked == IMAGE_OK) return 0;
  device_->Close();
  CloseInput();
  if (checked == kScanFailed) return -1;  // FindStreamStart has shown its message
  if (checked == IMAGE_UNREADABLE) {
    ShowStop(IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED));
  } else if (checked == IMAGE_DAMAGED) {
    RefuseInput(IDS_IMAGE_DAMAGED, MessageText(IDS_IMAGE_DAMAGED));
  } else {
    RefuseInput(IDS_IMAGE_SIZE_MISMATCH, FormatMessageId(IDS_IMAGE_SIZE_MISMATCH, {medium_.kindText}));
  }
  return -1;
}

// The stream (behind the stub of an .exe) decoded once without keeping the
// data; the stream stays positioned at its start.
int CWriteFloppyJob::CheckCompressedInput() {
  if (HasExtension(imagePath_, ".exe") && FindStreamStart(input_, owner_) != 0) return kScanFailed;
  return CheckCompressedImage(input_, static_cast<uint64_t>(medium_.totalSize), buffer_.data(),
                              static_cast<int>(kChunkSize));
}

// A plain image is the medium's sectors, optionally followed by a trailer.
int CWriteFloppyJob::CheckPlainInput() {
  if (std::fseek(input_, 0, SEEK_END) != 0) return IMAGE_UNREADABLE;
  const long size = std::ftell(input_);
  if (size < 0) return IMAGE_UNREADABLE;
  const long medium = static_cast<long>(medium_.totalSize);
  int result = IMAGE_WRONG_SIZE;
  if (size == medium) {
    result = IMAGE_OK;
  } else if (size == medium + kTrailerSize) {
    char block[kTrailerSize];
    if (std::fseek(input_, medium, SEEK_SET) != 0 || std::fread(block, 1, sizeof block, input_) != sizeof block)
      return IMAGE_UNREADABLE;
    if (HasDescriptionTrailer(block, kTrailerSize)) result = IMAGE_OK;
  }
  if (std::fseek(input_, 0, SEEK_SET) != 0) return IMAGE_UNREADABLE;
  return result;
}

// The next chunk of the sector area, `bytes` long; -1 when the image cannot
// be read or no longer holds what the check found.
int CWriteFloppyJob::ReadInput(uint32_t bytes) {
  if (compressed_) return reader_.ReadExactly(buffer_.data(), bytes);
  return std::fread(buffer_.data(), 1, bytes, input_) == bytes ? 0 : -1;
}

void CWriteFloppyJob::CloseInput() {
  reader_.Close();
  if (input_) std::fclose(input_);
  input_ = nullptr;
}

void CWriteFloppyJob::ShowWriteFailure(const DeviceError& error) {
  if (error.writeProtected) {
    ShowStop(IDS_WRITE_PROTECTED, MessageText(IDS_WRITE_PROTECTED));
    return;
  }
  int id = imageSectorsPerTrack_ != 0 ? IDS_WRITE_SECTOR_FAILED : IDS_WRITE_SECTOR_CHECK;
  ShowStop(id, FormatMessageId(id, {error.code}));
}

int CWriteFloppyJob::FailJob() {
  if (device_) device_->Close();
  CloseInput();
  owner_.PostJobStatus(WM_WRITE_JOB_STATUS, JOB_FAILED);
  return -1;
}

// Every sector of the medium has been written.
int CWriteFloppyJob::CompleteTransfer() {
  device_->Close();
  CloseInput();
  if (g_settings.Verify) return VerifyWrittenFloppy(*device_, imagePath_, compressed_, medium_, drive_, owner_);
  owner_.PostJobStatus(WM_WRITE_JOB_STATUS, JOB_DONE);
  return 0;
}

int CWriteFloppyJob::Run() {
  TransferState& state = owner_.Transfer();
  device_ = owner_.CreateDevice(drive_);
  if (DetectMedium(*device_, DeviceAccess::Write, drive_, &medium_, owner_) != 0 ||
      CheckMediumMatch(imageSectorsPerTrack_, medium_.sectorsPerTrack, owner_) != 0)
    return FailJob();
  state.SetKindText(medium_.kindText);

  DeviceError error;
  if (device_->Open(DeviceAccess::Write, &error) != 0) {
    ShowDeviceOpenFailure(error, drive_, owner_);
    return FailJob();
  }
  if (OpenInput() != 0) return FailJob();

  // The check found exactly the medium's size, and the loop ends there, so
  // nothing is ever written past the medium's end.
  startTime_ = owner_.Now();
  const uint64_t total = static_cast<uint64_t>(medium_.totalSize);
  for (uint64_t position = 0; position < total;) {
    const uint32_t bytes = total - position < kChunkSize ? static_cast<uint32_t>(total - position) : kChunkSize;
    if (ReadInput(bytes) != 0) {
      device_->Close();
      CloseInput();
      ShowStop(IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED));
      return FailJob();
    }
    if (device_->WriteChunk(position, buffer_.data(), bytes, &error) != 0) {
      device_->Close();
      ShowWriteFailure(error);
      return FailJob();
    }

    position += bytes;
    UpdateProgress(state, position, medium_.totalSize, owner_.Now() - startTime_);

    // A cancel once the last chunk is on the disk comes too late to stop
    // anything: the job ends as done where its owner can say so.
    if (state.cancel && (position < total || !state.cancelWaitsForOutcome)) {
      device_->Close();
      CloseInput();
      return -1;
    }
    owner_.PostJobStatus(WM_WRITE_JOB_STATUS, JOB_PROGRESS);
  }
  return CompleteTransfer();
}

unsigned WriteFloppyThread(JobOwner* owner) {
  CWriteFloppyJob job(*owner);
  job.Run();
  return 0;
}

}  // namespace dw
