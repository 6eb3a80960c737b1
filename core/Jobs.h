// SPDX-License-Identifier: MIT
// The transfer jobs: read, write (with its verify) and compare. Each runs on
// a worker thread of its own, built on that thread's stack from the
// JobDescription its starter made; it takes what it needs of the world from
// its JobEnvironment, tells its starter everything through its JobEvents,
// and ends with a JobOutcome.
#pragma once

#include <string>
#include <vector>

#include "ImageReader.h"
#include "ImageWriter.h"
#include "JobDescription.h"
#include "JobOutcome.h"
#include "JobEnvironment.h"
#include "JobEvents.h"
#include "JobResources.h"
#include "MediaDetection.h"
#include "MediumWatch.h"

namespace dw {

constexpr uint32_t kChunkSize = 10240;         // 20 sectors
constexpr uint32_t kEmergencyChunkSize = 512;  // one sector

class CReadFloppyJob {
 public:
  CReadFloppyJob(JobEnvironment& environment, JobEvents& events, const JobDescription& job);
  CReadFloppyJob(const CReadFloppyJob&) = delete;
  CReadFloppyJob& operator=(const CReadFloppyJob&) = delete;

  // Runs the whole job and posts its last status (none after a cancel).
  JobOutcome Run();

 private:
  JobOutcome Transfer();
  JobOutcome Resume();
  int OpenDevice();
  int OpenOutput();
  JobOutcome CopyOldImage(uint64_t imageBytes, bool areaOnly);
  int CreateMap();
  JobOutcome CheckSameDisk(const std::vector<uint32_t>& toRead);
  JobOutcome WriteMap();
  void RemoveOldMap();
  void KeepUnreadable(uint64_t position);
  bool CancelHonoured(uint64_t position) const;
  JobOutcome ReadAgain(int passes, bool forwardFirst);
  JobOutcome ReadSectorAgain(uint32_t sector, std::vector<uint32_t>* still);
  void CountResumeRead();
  JobOutcome CompleteImage(bool appendTrailer);
  JobOutcome PlaceMap(bool written);
  void ShowLosses();
  int ReadWatched(uint64_t position, uint32_t bytes, bool fromMedium, DeviceError* error);
  std::string UnreadableSectorList() const;
  JobOutcome Fail(int id, const std::string& text, MsgKind kind = MsgKind::Note);
  JobOutcome FailImageWrite();
  JobOutcome Refuse(int id, const std::string& text);
  void Release();
  JobKind Kind() const { return job_.resume ? JobKind::Resume : JobKind::Read; }

  JobEnvironment& environment_;
  JobEvents& events_;
  const JobDescription job_;
  const std::string mapPath_;  // IMAGE.map beside the image
  const uint32_t chunkSize_;
  std::vector<unsigned char> buffer_;
  long long startTime_ = 0;
  DetectedMedium medium_;
  JobResources<CImageWriter> open_;   // the device and the new image
  CImageWriter map_;                  // an emergency read's new map, created with its room before the first read
  std::string oldMap_;                // the map beside the image when the job began ("" : none)
  bool oldMapNamesImage_ = false;     // that map names its image's SHA-256
  std::vector<uint32_t> unreadable_;  // sectors an emergency read saved as zeros, ascending
  std::vector<unsigned char> area_;   // an emergency read's sector area, for the owner's checksum
  uint64_t lastTried_ = 0;            // byte offset of the last sector read or tried
  uint64_t resumeReads_ = 0;          // sectors a resume has read or tried
  CMediumWatch mediumWatch_;          // stops the reads once the disk is gone
};

class CWriteFloppyJob {
 public:
  CWriteFloppyJob(JobEnvironment& environment, JobEvents& events, const JobDescription& job);
  CWriteFloppyJob(const CWriteFloppyJob&) = delete;
  CWriteFloppyJob& operator=(const CWriteFloppyJob&) = delete;

  // Runs the whole job, and the verify when asked for, and posts the last
  // status (none after a cancel).
  JobOutcome Run();

 private:
  JobOutcome Transfer();
  int DetectDisk();
  int LoadImage();
  // DetectDisk and LoadImageArea: one after the other in diskhatch
  // (WriteLoadInTurn.cpp), a compressed image decoded beside the detection
  // in the other programs (WriteLoadBeside.cpp). An ImageLoadResult.
  int DetectAndLoad();
  int OpenDevice();
  bool CancelHonoured(uint64_t position) const;
  JobOutcome FailWrite(const DeviceError& error);
  void ReleaseAndShow(int id, const std::string& text);
  JobOutcome Fail(int id, const std::string& text);

  JobEnvironment& environment_;
  JobEvents& events_;
  const JobDescription job_;
  long long startTime_ = 0;
  DetectedMedium medium_;
  JobResources<CImageReader> open_;  // the device and, while it is read, the image
  std::vector<unsigned char> area_;  // the image's sector area, checked whole
};

// The compare job: the disk read and compared with the image's sector area,
// nothing written. Done when they are equal; Differs when a sector or the
// size differs (the transfer state says which, nothing is shown); Refused or
// Failed after the message of an image or a disk that cannot be compared;
// Cancelled.
class CCompareFloppyJob {
 public:
  CCompareFloppyJob(JobEnvironment& environment, JobEvents& events, const JobDescription& job);
  CCompareFloppyJob(const CCompareFloppyJob&) = delete;
  CCompareFloppyJob& operator=(const CCompareFloppyJob&) = delete;

  JobOutcome Run();

 private:
  JobOutcome Compare();

  JobEnvironment& environment_;
  JobEvents& events_;
  const JobDescription job_;
  DetectedMedium medium_;
  JobResources<CImageReader> open_;
  std::vector<unsigned char> area_;
};

// The job of `kind` (a resume is a read whose description says so) on
// this thread: built on its stack, run, its outcome returned.
JobOutcome RunFloppyJob(JobKind kind, JobEnvironment& environment, JobEvents& events, const JobDescription& job);

}  // namespace dw
