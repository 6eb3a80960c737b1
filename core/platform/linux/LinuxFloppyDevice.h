// The floppy device on Linux: a floppy-driver device (/dev/fd0), another
// block device (a USB floppy drive) or a regular file of a medium's size
// (a virtual floppy). Transfers are positioned; block devices are read and
// written past the page cache, and a write counts only once it is on the medium.
#pragma once

#include <cstdint>
#include <string>

#include "FloppyDevice.h"

struct floppy_struct;  // <linux/fd.h>

namespace dw {

class LinuxFloppyDevice : public FloppyDevice {
 public:
  explicit LinuxFloppyDevice(std::string path);
  ~LinuxFloppyDevice() override;

  // "A:" → $DISKWRIGHT_DRIVE_A or /dev/fd0; "B:" (any case) → $DISKWRIGHT_DRIVE_B or /dev/fd1.
  static std::string PathForDrive(const std::string& drive);

  int Open(DeviceAccess access, DeviceError* error) override;
  int QuerySectorsPerTrack(int* sectorsPerTrack) override;
  int ReadChunk(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) override;
  int WriteChunk(uint64_t position, const void* buffer, uint32_t bytes, DeviceError* error) override;
  void Close() override;

 private:
  enum class Kind { RegularFile, FloppyDriver, BlockDevice };

  int QueryFloppyDriver(int* sectorsPerTrack);
  bool IsTwentyOneSectorDisk(const ::floppy_struct& reported);
  bool EnsureBounce(uint32_t bytes);

  std::string path_;
  int fd_ = -1;
  Kind kind_ = Kind::RegularFile;
  DeviceAccess access_ = DeviceAccess::Read;
  uint64_t mediumBytes_ = 0;  // 0 = not known (floppy driver until queried)
  unsigned char* bounce_ = nullptr;  // aligned buffer for O_DIRECT transfers
  uint32_t bounceBytes_ = 0;
};

}  // namespace dw
