// SPDX-License-Identifier: MIT
#include "JobRecord.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>

#include "CancelSignals.h"
#include "ComparedSector.h"
#include "DeviceIdentity.h"
#include "ExitStatus.h"
#include "JobRecordFields.h"
#include "LinuxFloppyDevice.h"
#include "Messages.h"
#include "ProgramVersion.h"
#include "RescueMap.h"
#include "StandardStreams.h"

namespace dw {

namespace {

// How a compare ended: "equal", "differs", "size differs", "unreadable",
// "not run".
std::string CompareResult(const TransferState& state) {
  switch (state.comparison.load()) {
    case COMPARISON_EQUAL: return "equal";
    case COMPARISON_DIFFERS: return "differs";
    case COMPARISON_SIZE_DIFFERS: return "size differs";
    case COMPARISON_UNREADABLE: return "unreadable";
    default: return "not run";
  }
}

}  // namespace

CJobRecord::~CJobRecord() {
  if (fd_ >= 0) close(fd_);
}

int CJobRecord::Open(CMessageLines& messages) {
  if (line_.logPath.empty()) return 0;
  fd_ = open(line_.logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd_ < 0) {
    const int e = errno;
    // A FIFO waits for its reader: a cancel signal ends the wait as a cancel.
    if (e == EINTR && CancelSignal()) return -1;
    messages.ShowError(IDS_OPEN_DEVICE_FAILED, FormatMessageId(IDS_OPEN_DEVICE_FAILED, {line_.logPath, std::strerror(e)}));
    return -1;
  }
  start_ = static_cast<long long>(time(nullptr));
  timer_ = std::chrono::steady_clock::now();
  return 0;
}

// How the verify of a write ended: "passed", "differs", "unreadable",
// "cancelled", "not run" (the write did not get that far), "off".
std::string CJobRecord::VerifyResult(const RecordedJob& job, const TransferState& state) const {
  if (!line_.verify) return "off";
  if (!state.verifying) return "not run";
  switch (state.comparison.load()) {
    case COMPARISON_EQUAL: return job.result.outcome == JobOutcome::Done ? "passed" : "cancelled";
    case COMPARISON_DIFFERS: return "differs";
    case COMPARISON_UNREADABLE: return "unreadable";
    default: return job.result.outcome == JobOutcome::Cancelled ? "cancelled" : "not run";
  }
}

int CJobRecord::Finish(const RecordedJob& job, const TransferState& state, int status, CMessageLines& messages) {
  if (fd_ < 0) return status;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - timer_).count();
  const std::string drive = line_.driveB ? "B:" : "A:";
  const std::string device = LinuxFloppyDevice::PathForDrive(drive);
  const DeviceIdentity identity = IdentityOfPath(device);
  std::error_code ignored;
  const std::string image = std::filesystem::absolute(line_.imagePath, ignored).string();
  CJsonObject difference;
  const bool differs = state.comparison == COMPARISON_DIFFERS || state.comparison == COMPARISON_UNREADABLE;
  if (differs) {
    const SectorAddress at = ComparedAddress(state);
    difference.Number("cylinder", at.cylinder).Number("head", at.head).Number("sector", at.sector);
  }
  const bool reads = job.kind == JobKind::Read || job.kind == JobKind::Resume;
  CJsonObject record;
  record.String("time", UtcText(start_));
  if (!line_.batchId.empty()) record.String("id", line_.batchId);
  record.String("program", "diskwright").String("version", kProgramVersion);
  record.Strings("command_line", args_).String("operation", OperationName(job.kind));
  record.String("drive", drive).String("device", device);
  record.StringOrNull("model", identity.model).StringOrNull("serial", identity.serial);
  RecordedTransfer transfer;
  transfer.kind = job.kind;
  transfer.kindText = state.KindText();
  transfer.image = image.empty() ? line_.imagePath : image;
  transfer.description = reads ? line_.description : job.imageDescription;
  transfer.sha256 = job.result.digest;
  transfer.unreadable = state.unreadableSectors.load();
  // What a resume read again: to know the disk, and what the map named.
  transfer.identitySectors = state.identitySectors.load();
  transfer.sectorsReadAgain = state.resumedSectors.load();
  transfer.map = MapPathFor(transfer.image);
  transfer.retries = line_.retries;
  AddTransferFields(record, transfer);
  record.StringOrNull("verify", job.kind == JobKind::Write ? VerifyResult(job, state) : std::string());
  record.StringOrNull("compare", job.kind == JobKind::Compare ? CompareResult(state) : std::string());
  differs ? record.Object("first_difference", difference) : record.Null("first_difference");
  // A run whose answer could not reach standard output ends with 1, and says so.
  record.Number("exit_status", StatusWithOutput(status)).Decimal("seconds", seconds, 1);
  const std::string text = record.Text() + "\n";
  const ssize_t written = write(fd_, text.data(), text.size());
  const int writeError = written < 0 ? errno : ENOSPC;
  const bool kept = written == static_cast<ssize_t>(text.size());
  if (!kept && written > 0) TakeBackPart(written);
  const bool closed = close(fd_) == 0;
  const int closeError = errno;
  fd_ = -1;
  if (kept && closed) return status;
  messages.ShowError(IDS_LOG_WRITE_FAILED, FormatMessageId(IDS_LOG_WRITE_FAILED,
                                                           {line_.logPath, std::strerror(kept ? closeError : writeError)}));
  // A read whose image took its place keeps its status: 1 would say that
  // no new image was left.
  if (reads) return status;
  return IsDoneStatus(status) ? EXIT_FAILED : status;
}

// After a short write: the part of the record that was written is taken off
// the file's end again, so that the next record starts a line of its own;
// unless another job has appended meanwhile (its record is never cut).
void CJobRecord::TakeBackPart(ssize_t written) {
  const off_t end = lseek(fd_, 0, SEEK_CUR);
  struct stat st;
  if (end < written || fstat(fd_, &st) != 0 || st.st_size != end) return;
  if (ftruncate(fd_, end - written) != 0) return;
}

}  // namespace dw
