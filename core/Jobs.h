// SPDX-License-Identifier: MIT
// The read-floppy and write-floppy jobs. Each runs on a worker thread of its
// own, built on that thread's stack from the JobDescription its starter made,
// and reports to its owner only through posted status messages and message
// boxes; it ends with a JobOutcome.
#pragma once

#include <string>
#include <vector>

#include "ImageReader.h"
#include "ImageWriter.h"
#include "JobDescription.h"
#include "JobOutcome.h"
#include "JobOwner.h"
#include "JobResources.h"
#include "MediaDetection.h"

namespace dw {

constexpr uint32_t kChunkSize = 10240;         // 20 sectors
constexpr uint32_t kEmergencyChunkSize = 512;  // one sector

class CReadFloppyJob {
 public:
  CReadFloppyJob(JobOwner& owner, const JobDescription& job);
  CReadFloppyJob(const CReadFloppyJob&) = delete;
  CReadFloppyJob& operator=(const CReadFloppyJob&) = delete;

  // Runs the whole job and posts its last status (none after a cancel).
  JobOutcome Run();

 private:
  JobOutcome Transfer();
  JobOutcome Resume();
  int OpenDevice();
  int OpenOutput();
  JobOutcome CopyOldImage();
  void KeepUnreadable(uint64_t position);
  bool CancelHonoured(uint64_t position) const;
  JobOutcome ReadAgain(int passes, bool forwardFirst);
  JobOutcome ReadSectorAgain(uint32_t sector, std::vector<uint32_t>* still);
  JobOutcome CompleteImage(bool appendTrailer);
  JobOutcome PlaceMap();
  std::string UnreadableSectorList() const;
  JobOutcome Fail(int id, const std::string& text);
  JobOutcome Refuse(int id, const std::string& text);
  void Release();

  JobOwner& owner_;
  const JobDescription job_;
  const std::string mapPath_;  // IMAGE.map beside the image
  const uint32_t chunkSize_;
  std::vector<unsigned char> buffer_;
  long long startTime_ = 0;
  DetectedMedium medium_;
  JobResources<CImageWriter> open_;   // the device and the new image
  CImageWriter map_;                  // an emergency read's new map
  std::vector<uint32_t> unreadable_;  // sectors an emergency read saved as zeros, ascending
  std::vector<unsigned char> area_;   // an emergency read's sector area, for the owner's checksum
  uint64_t lastTried_ = 0;            // byte offset of the last sector read or tried
};

class CWriteFloppyJob {
 public:
  CWriteFloppyJob(JobOwner& owner, const JobDescription& job);
  CWriteFloppyJob(const CWriteFloppyJob&) = delete;
  CWriteFloppyJob& operator=(const CWriteFloppyJob&) = delete;

  // Runs the whole job, and the verify when asked for, and posts the last
  // status (none after a cancel).
  JobOutcome Run();

 private:
  JobOutcome Transfer();
  int DetectDisk();
  int LoadImage();
  int OpenDevice();
  bool CancelHonoured(uint64_t position) const;
  JobOutcome FailWrite(const DeviceError& error);
  void ReleaseAndShow(int id, const std::string& text);
  JobOutcome Fail(int id, const std::string& text);

  JobOwner& owner_;
  const JobDescription job_;
  long long startTime_ = 0;
  DetectedMedium medium_;
  JobResources<CImageReader> open_;  // the device and, while it is read, the image
  std::vector<unsigned char> area_;  // the image's sector area, checked whole
};

// Results of LoadImageArea.
enum ImageLoadResult {
  IMAGE_LOADED = 0,
  IMAGE_LOAD_FAILED = -1,      // the image cannot be opened or read (message shown)
  IMAGE_LOAD_REFUSED = -2,     // no image, or a damaged one (message shown)
  IMAGE_LOAD_WRONG_SIZE = -3,  // a proper image, not of the medium's size (nothing shown)
};

// Reads the job's image (the file the owner opens itself, if it does) whole
// into `area` with `reader` and checks it all before anything is written:
// the image must be a regular file; a compressed image must decode
// completely, end its last stream properly and give exactly the medium's
// size; a plain image's sector area (the file less its trailer) must be
// exactly that size. The image is closed again before any message. An
// ImageLoadResult.
int LoadImageArea(const JobDescription& job, const DetectedMedium& medium, CImageReader& reader, JobOwner& owner,
                  std::vector<unsigned char>* area);

// Thread procedures: build the job on this thread's stack, run it, return
// its outcome.
JobOutcome ReadFloppyThread(JobOwner& owner, const JobDescription& job);
JobOutcome WriteFloppyThread(JobOwner& owner, const JobDescription& job);

}  // namespace dw
