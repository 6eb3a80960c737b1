#include "VerifyFloppy.h"

#include <bzlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "Containers.h"
#include "DescriptionTrailer.h"
#include "Jobs.h"
#include "Messages.h"

namespace dw {

namespace {

// The image's sector data in the write job's chunks.
class ImageChunks {
 public:
  ~ImageChunks() {
    if (bz_) {
      int ignored;
      BZ2_bzReadClose(&ignored, bz_);
    }
    if (file_) std::fclose(file_);
  }

  int Open(const std::string& path, bool compressed, MessageSink& sink) {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) return OpenFailed(path, sink);
    if (!compressed) return 0;
    if (HasExtension(path, ".exe") && FindStreamStart(file_, sink) != 0) return -1;
    int bzError = BZ_OK;
    bz_ = OpenCompressedReader(file_, &bzError);
    return bzError == BZ_OK ? 0 : OpenFailed(path, sink);
  }

  // As the write job reads: up to one chunk, 0 at the end of the data (or a
  // damaged stream), -1 on a read failure. A plain image's 1024-byte
  // trailer ends the data.
  long Next(unsigned char* buffer) {
    long got = 0;
    if (bz_) {
      int bzError = BZ_OK;
      int n = BZ2_bzRead(&bzError, bz_, buffer, static_cast<int>(kChunkSize));
      if (bzError == BZ_IO_ERROR) return -1;
      if (bzError != BZ_OK && bzError != BZ_STREAM_END) return 0;
      got = n > 0 ? n : 0;
    } else {
      got = static_cast<long>(std::fread(buffer, 1, kChunkSize, file_));
      if (got == 0 && std::ferror(file_)) return -1;
    }
    return got == kTrailerSize ? 0 : got;
  }

 private:
  int OpenFailed(const std::string& path, MessageSink& sink) {
    sink.ShowMessage(IDS_OPEN_FAILED, FormatMessageId(IDS_OPEN_FAILED, {path}), MsgIcon::Stop, MsgButtons::Ok);
    return -1;
  }

  FILE* file_ = nullptr;
  BZFILE* bz_ = nullptr;
};

int Failed(JobOwner& owner, int id, const std::string& text) {
  owner.ShowMessage(id, text, MsgIcon::Stop, MsgButtons::Ok);
  owner.PostJobStatus(WM_WRITE_JOB_STATUS, JOB_FAILED);
  return -1;
}

}  // namespace

SectorAddress AddressOfSector(uint32_t sectorIndex, int sectorsPerTrack) {
  SectorAddress address;
  const uint32_t perTrack = static_cast<uint32_t>(sectorsPerTrack);
  address.cylinder = static_cast<int>(sectorIndex / (perTrack * kHeads));
  address.head = static_cast<int>(sectorIndex / perTrack % kHeads);
  address.sector = static_cast<int>(sectorIndex % perTrack + 1);
  return address;
}

int VerifyWrittenFloppy(FloppyDevice& device, const std::string& imagePath, bool compressed,
                        const DetectedMedium& medium, const std::string& drive, JobOwner& owner) {
  ImageChunks image;
  if (image.Open(imagePath, compressed, owner) != 0) {
    owner.PostJobStatus(WM_WRITE_JOB_STATUS, JOB_FAILED);
    return -1;
  }
  DeviceError error;
  if (device.Open(DeviceAccess::Read, &error) != 0) {
    ShowDeviceOpenFailure(error, drive, owner);
    owner.PostJobStatus(WM_WRITE_JOB_STATUS, JOB_FAILED);
    return -1;
  }
  std::vector<unsigned char> expected(kChunkSize);
  std::vector<unsigned char> onDisk(kChunkSize);
  TransferState& state = owner.Transfer();
  state.verifying = 1;
  const long long start = owner.Now();
  uint64_t position = 0;
  for (;;) {
    long got = image.Next(expected.data());
    if (got < 0) {
      device.Close();
      return Failed(owner, IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED));
    }
    if (got == 0) break;
    const uint32_t bytes = static_cast<uint32_t>(got);
    const uint32_t rounded = (bytes + kSectorSize - 1) / kSectorSize * kSectorSize;
    std::memset(expected.data() + bytes, 0, rounded - bytes);
    if (device.ReadChunk(position, onDisk.data(), rounded, &error) != 0) {
      device.Close();
      return Failed(owner, IDS_READ_SECTOR_FAILED, FormatMessageId(IDS_READ_SECTOR_FAILED, {error.code}));
    }
    for (uint32_t offset = 0; offset < rounded; offset += kSectorSize) {
      if (std::memcmp(expected.data() + offset, onDisk.data() + offset, kSectorSize) == 0) continue;
      device.Close();
      const uint32_t sector = static_cast<uint32_t>((position + offset) / kSectorSize);
      const SectorAddress at = AddressOfSector(sector, medium.sectorsPerTrack);
      return Failed(owner, IDS_VERIFY_MISMATCH,
                    FormatMessageId(IDS_VERIFY_MISMATCH, {at.cylinder, at.head, at.sector}));
    }
    position += rounded;
    UpdateProgress(state, position, medium.totalSize, owner.Now() - start);
    if (state.cancel) {
      device.Close();
      return -1;
    }
    owner.PostJobStatus(WM_WRITE_JOB_STATUS, JOB_PROGRESS);
  }
  device.Close();
  owner.PostJobStatus(WM_WRITE_JOB_STATUS, JOB_DONE);
  return 0;
}

}  // namespace dw
