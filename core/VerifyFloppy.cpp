#include "VerifyFloppy.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Containers.h"
#include "Jobs.h"
#include "MediaTable.h"
#include "Messages.h"

namespace dw {

namespace {

// The image's sector area, read as the write job reads it: a plain image
// from its start, a compressed one through its streams (behind the stub of
// an .exe). The write job has checked that it holds the medium's size.
class ImageSectors {
 public:
  ~ImageSectors() {
    reader_.Close();
    if (file_) std::fclose(file_);
  }

  int Open(const std::string& path, bool compressed, MessageSink& sink) {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) return OpenFailed(path, sink);
    compressed_ = compressed;
    if (!compressed) return 0;
    if (HasExtension(path, ".exe") && FindStreamStart(file_, sink) != 0) return -1;
    return reader_.Open(file_) == 0 ? 0 : OpenFailed(path, sink);
  }

  // The next `bytes` of the sector area; -1 when they cannot be read.
  int Read(unsigned char* buffer, uint32_t bytes) {
    if (compressed_) return reader_.ReadExactly(buffer, bytes);
    return std::fread(buffer, 1, bytes, file_) == bytes ? 0 : -1;
  }

 private:
  int OpenFailed(const std::string& path, MessageSink& sink) {
    sink.ShowMessage(IDS_OPEN_FAILED, FormatMessageId(IDS_OPEN_FAILED, {path}), MsgIcon::Stop, MsgButtons::Ok);
    return -1;
  }

  FILE* file_ = nullptr;
  bool compressed_ = false;
  CCompressedReader reader_;
};

int Failed(JobOwner& owner, int id, const std::string& text) {
  owner.ShowMessage(id, text, MsgIcon::Stop, MsgButtons::Ok);
  owner.PostJobStatus(WM_WRITE_JOB_STATUS, JOB_FAILED);
  return -1;
}

}  // namespace

int VerifyWrittenFloppy(FloppyDevice& device, const std::string& imagePath, bool compressed,
                        const DetectedMedium& medium, const std::string& drive, JobOwner& owner) {
  ImageSectors image;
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
  const uint64_t total = static_cast<uint64_t>(medium.totalSize);
  for (uint64_t position = 0; position < total;) {
    const uint32_t bytes = total - position < kChunkSize ? static_cast<uint32_t>(total - position) : kChunkSize;
    if (image.Read(expected.data(), bytes) != 0) {
      device.Close();
      return Failed(owner, IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED));
    }
    if (device.ReadChunk(position, onDisk.data(), bytes, &error) != 0) {
      device.Close();
      const MessageToShow failure = SectorFailure(IDS_READ_SECTOR_FAILED, error, drive, owner);
      return Failed(owner, failure.id, failure.text);
    }
    for (uint32_t offset = 0; offset < bytes; offset += kSectorSize) {
      if (std::memcmp(expected.data() + offset, onDisk.data() + offset, kSectorSize) == 0) continue;
      device.Close();
      const uint32_t sector = static_cast<uint32_t>((position + offset) / kSectorSize);
      const SectorAddress at = AddressOfSector(sector, medium.sectorsPerTrack);
      return Failed(owner, IDS_VERIFY_MISMATCH,
                    FormatMessageId(IDS_VERIFY_MISMATCH, {at.cylinder, at.head, at.sector}));
    }
    position += bytes;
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
