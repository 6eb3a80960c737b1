// The read-floppy and write-floppy jobs. Each runs on a worker thread of its
// own, built on that thread's stack by its thread procedure, and reports to
// its owner only through posted status messages and message boxes.
#pragma once

#include <bzlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Containers.h"
#include "FileReplace.h"
#include "FloppyDevice.h"
#include "JobOwner.h"
#include "MediaDetection.h"

namespace dw {

constexpr uint32_t kChunkSize = 10240;          // 20 sectors
constexpr uint32_t kEmergencyChunkSize = 512;   // one sector

// Rate text of the amount line: "0" during the first second, else kB per
// second over the whole job with one decimal.
std::string RateText(uint32_t kBCopied, long long elapsedSeconds);

// After a chunk: percent = bytes done × 100 / total size, kB copied = bytes
// done / 1024, and the rate text over the job's elapsed whole seconds.
void UpdateProgress(TransferState& state, uint64_t bytesDone, long long totalSize, long long elapsedSeconds);

// True when the last four characters of `name` equal `ext` ignoring case.
bool HasExtension(const std::string& name, const char* ext);

class CReadFloppyJob {
 public:
  explicit CReadFloppyJob(JobOwner& owner);
  ~CReadFloppyJob();
  CReadFloppyJob(const CReadFloppyJob&) = delete;
  CReadFloppyJob& operator=(const CReadFloppyJob&) = delete;

  // Runs the whole job; 0 after success, -1 after failure or cancel. What
  // counts is the status posted to the owner.
  int Run();

 private:
  int OpenOutput();
  int WriteOutput();
  void AbandonOutput();
  int FinishOutput();
  int CompleteOutput();
  std::string UnreadableSectorList() const;
  void Fail(int id, const std::string& text);

  JobOwner& owner_;
  std::vector<unsigned char> buffer_;
  std::string drive_;
  std::string outputPath_;
  uint32_t chunkSize_;
  bool emergency_;
  bool compressed_;
  long long startTime_ = 0;
  DetectedMedium medium_;
  std::unique_ptr<FloppyDevice> device_;
  NewImageFile output_;  // takes the output path's place once complete
  BZFILE* bz_ = nullptr;
  int bzError_ = BZ_OK;
  std::vector<uint32_t> unreadable_;  // sectors an emergency read saved as zeros
};

class CWriteFloppyJob {
 public:
  explicit CWriteFloppyJob(JobOwner& owner);
  ~CWriteFloppyJob();
  CWriteFloppyJob(const CWriteFloppyJob&) = delete;
  CWriteFloppyJob& operator=(const CWriteFloppyJob&) = delete;

  int Run();

  // True after the job refused its input (not a regular file, a damaged
  // stream, not the medium's size) before anything was written. The message
  // it showed is one for which IsImageRefusal holds.
  bool InputRefused() const { return inputRefused_; }

 private:
  int OpenInput();
  int CheckCompressedInput();
  int CheckPlainInput();
  int ReadInput(uint32_t bytes);
  void CloseInput();
  void ShowStop(int id, const std::string& text);
  void RefuseInput(int id, const std::string& text);
  void ShowWriteFailure(const DeviceError& error);
  int FailJob();
  int CompleteTransfer();

  JobOwner& owner_;
  std::vector<unsigned char> buffer_;
  std::string drive_;
  std::string imagePath_;
  int imageSectorsPerTrack_;
  bool compressed_;
  bool inputRefused_ = false;
  long long startTime_ = 0;
  DetectedMedium medium_;
  std::unique_ptr<FloppyDevice> device_;
  FILE* input_ = nullptr;
  CCompressedReader reader_;
};

// Thread procedures: build the job on this thread's stack, run it, return 0.
unsigned ReadFloppyThread(JobOwner* owner);
unsigned WriteFloppyThread(JobOwner* owner);

}  // namespace dw
