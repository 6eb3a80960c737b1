// SPDX-License-Identifier: MIT
#include "LinuxFloppyDevice.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fd.h>
#include <linux/fs.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "FileNames.h"
#include "MediaTable.h"

namespace dw {

namespace {

constexpr size_t kDirectAlignment = 4096;
// Reads of at least this size are whole chunks, read ahead in steps of their
// own size; smaller ones, the single sectors of an emergency read, are read
// ahead in steps of a normal chunk.
constexpr uint32_t kCachedReadMinimum = 4096;
constexpr uint32_t kSmallReadPrefetchStep = 10240;

// Sectors per track for a medium of `bytes`, or 0.
int SectorsForSize(uint64_t bytes) {
  int count = 0;
  const MediumKind* kinds = MediumKinds(&count);
  for (int i = 0; i < count; ++i)
    if (kinds[i].bytes == bytes) return kinds[i].sectorsPerTrack;
  return 0;
}

void SetError(DeviceError* error, int e, bool writing) {
  if (!error) return;
  error->code = static_cast<uint32_t>(e);
  error->writeProtected = writing && IsWriteProtectErrno(e);
}

// Sectors per track that a FAT boot sector records for a whole 80-cylinder,
// two-sided disk of 512-byte sectors, or 0 when the sector holds no such record.
int BootSectorSectorsPerTrack(const unsigned char* sector) {
  auto word = [sector](int offset) { return sector[offset] | (sector[offset + 1] << 8); };
  const int sectors = word(24);
  if (word(11) != static_cast<int>(kSectorSize) || word(26) != kHeads) return 0;
  if (sectors == 0 || word(19) != sectors * kHeads * kCylinders) return 0;
  return sectors;
}

// A block device the kernel holds read-only (a write-protected USB floppy,
// a read-only loop device or virtual disk): its writes fail with EPERM.
bool IsReadOnlyBlockDevice(int fd) {
  int readOnly = 0;
  return ioctl(fd, BLKROGET, &readOnly) == 0 && readOnly != 0;
}

}  // namespace

// Only a read-only medium is write-protected: a refused permission (EACCES,
// EPERM) is the user's, and reported as a device that cannot be opened. A
// read-only block device's EPERM is told apart by the device (BLKROGET).
bool IsWriteProtectErrno(int e) { return e == EROFS; }

LinuxFloppyDevice::LinuxFloppyDevice(std::string path) : path_(std::move(path)) {}

LinuxFloppyDevice::~LinuxFloppyDevice() {
  Close();
  std::free(bounce_);
}

namespace {

// The devices assigned to A: and B:, set once before a job begins.
std::string& AssignedPath(const std::string& drive) {
  static std::string assigned[2];
  return assigned[FloppyDriveLetter(drive) == 'B' ? 1 : 0];
}

}  // namespace

void LinuxFloppyDevice::AssignDrive(const std::string& drive, const std::string& path) {
  AssignedPath(drive) = path;
}

std::string LinuxFloppyDevice::PathForDrive(const std::string& drive) {
  const bool isB = FloppyDriveLetter(drive) == 'B';
  if (!AssignedPath(drive).empty()) return AssignedPath(drive);
  const char* override = std::getenv(isB ? "DISKWRIGHT_DRIVE_B" : "DISKWRIGHT_DRIVE_A");
  if (override && *override) return override;
  return isB ? "/dev/fd1" : "/dev/fd0";
}

int LinuxFloppyDevice::Open(DeviceAccess access, DeviceError* error) {
  Close();
  access_ = access;
  const bool writing = access == DeviceAccess::Write;
  struct stat st;
  if (stat(path_.c_str(), &st) != 0) {
    SetError(error, errno, false);
    return -1;
  }
  int flags = (writing ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  if (S_ISBLK(st.st_mode)) {
    kind_ = major(st.st_rdev) == kFloppyMajor ? Kind::FloppyDriver : Kind::BlockDevice;
    // Writes go past the page cache, so a write reports its real outcome.
    if (writing) flags |= O_DIRECT;
  } else if (S_ISREG(st.st_mode)) {
    kind_ = Kind::RegularFile;
    // A virtual floppy without its owner's write permission is a
    // write-protected disk, whoever opens it.
    if (writing && (st.st_mode & S_IWUSR) == 0) {
      SetError(error, EROFS, true);
      return -1;
    }
  } else {
    SetError(error, ENODEV, false);
    return -1;
  }
  fd_ = open(path_.c_str(), flags);
  if (fd_ < 0) {
    SetError(error, errno, writing);
    return -1;
  }
  if (writing && kind_ != Kind::RegularFile && IsReadOnlyBlockDevice(fd_)) {
    Close();
    SetError(error, EROFS, true);
    return -1;
  }
  if (kind_ != Kind::RegularFile && !writing) {
    directFd_ = open(path_.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    if (directFd_ < 0) {
      SetError(error, errno, false);
      Close();
      return -1;
    }
    // Whatever the cache holds may be from an earlier disk, another
    // geometry or a write that never reached the medium: read afresh.
    posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
    posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  mediumBytes_ = 0;
  if (kind_ == Kind::RegularFile) mediumBytes_ = static_cast<uint64_t>(st.st_size);
  if (kind_ == Kind::BlockDevice && ioctl(fd_, BLKGETSIZE64, &mediumBytes_) != 0) mediumBytes_ = 0;
  return 0;
}

// The driver's autodetection tells a 1680 kB disk from a 1440 kB one only by
// its first sector, so it takes every 21-sector disk for an 18-sector one
// and then reads the wrong sectors. A disk reported with 18 is therefore
// tried with a 21-sector geometry (set for the drive through an ioctl-only
// handle, which needs no write access): it is a 1680 kB disk when the first
// cylinder reads under that geometry and either its boot sector records 21
// sectors or the sectors 19 to 21 of its first track differ from those at
// the start of the second head. The last test matters where a missing
// sector is not reported as an error (emulated controllers continue on the
// next head instead): there an 18-sector disk shows the second head's
// sectors at those places. A disk whose boot sector records 18 is taken as
// reported. The geometry stays set for the transfer that follows; a
// rejected trial is cleared again, so the driver detects afresh.
bool LinuxFloppyDevice::IsTwentyOneSectorDisk(const ::floppy_struct& reported) {
  constexpr uint32_t kCylinderBytes = 21 * kHeads * kSectorSize;
  constexpr uint32_t kTailOffset = 18 * kSectorSize;  // sectors 19 to 21 of head 0
  constexpr uint32_t kTailBytes = 3 * kSectorSize;
  if (!EnsureBounce(kCylinderBytes)) return false;
  const int direct = DirectFd();
  if (pread(direct, bounce_, kSectorSize, 0) != static_cast<ssize_t>(kSectorSize)) return false;
  const int recorded = BootSectorSectorsPerTrack(bounce_);
  if (recorded == 18) return false;
  // Under the 18-sector geometry these are the first sectors of head 1.
  unsigned char secondHead[kTailBytes];
  if (pread(direct, bounce_, kTailBytes, kTailOffset) != static_cast<ssize_t>(kTailBytes)) return false;
  std::memcpy(secondHead, bounce_, kTailBytes);

  const int control = open(path_.c_str(), O_ACCMODE | O_NONBLOCK | O_CLOEXEC);
  if (control < 0) return false;
  ::floppy_struct wide = reported;
  wide.sect = 21;
  wide.size = 21 * kHeads * kCylinders;
  wide.gap = 0x1C;
  wide.fmt_gap = 0x0C;
  bool accepted = false;
  if (ioctl(control, FDSETPRM, &wide) == 0) {
    // The flush drops the driver's track buffer, filled under the old geometry.
    const bool cylinderReads = ioctl(control, FDFLUSH) == 0 &&
                               pread(direct, bounce_, kCylinderBytes, 0) == static_cast<ssize_t>(kCylinderBytes);
    accepted = cylinderReads && (recorded == 21 || std::memcmp(bounce_ + kTailOffset, secondHead, kTailBytes) != 0);
    if (!accepted) ioctl(control, FDCLRPRM);
  }
  close(control);
  return accepted;
}

int LinuxFloppyDevice::QueryFloppyDriver(int* sectorsPerTrack) {
  struct floppy_struct geometry;
  std::memset(&geometry, 0, sizeof geometry);
  if (ioctl(fd_, FDGETPRM, &geometry) != 0) return -1;
  int sectors = static_cast<int>(geometry.sect);
  if (sectors == 18 && IsTwentyOneSectorDisk(geometry)) sectors = 21;
  *sectorsPerTrack = sectors;
  mediumBytes_ = static_cast<uint64_t>(sectors) * kCylinders * kHeads * kSectorSize;
  return 0;
}

int LinuxFloppyDevice::QuerySectorsPerTrack(int* sectorsPerTrack) {
  if (fd_ < 0) return -1;
  if (kind_ == Kind::FloppyDriver) return QueryFloppyDriver(sectorsPerTrack);
  int sectors = SectorsForSize(mediumBytes_);
  if (sectors == 0) return -1;
  *sectorsPerTrack = sectors;
  return 0;
}

bool LinuxFloppyDevice::EnsureBounce(uint32_t bytes) {
  if (bounceBytes_ >= bytes) return true;
  std::free(bounce_);
  bounce_ = nullptr;
  bounceBytes_ = 0;
  void* memory = nullptr;
  size_t size = (bytes + kDirectAlignment - 1) / kDirectAlignment * kDirectAlignment;
  if (posix_memalign(&memory, kDirectAlignment, size) != 0) return false;
  bounce_ = static_cast<unsigned char*>(memory);
  bounceBytes_ = static_cast<uint32_t>(size);
  return true;
}

int LinuxFloppyDevice::ReadChunk(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) {
  if (fd_ < 0) {
    SetError(error, EBADF, false);
    return -1;
  }
  if (kind_ == Kind::RegularFile) return ReadAt(fd_, position, buffer, bytes, error);
  if (access_ == DeviceAccess::Write) return ReadDirect(position, buffer, bytes, error);
  const bool small = bytes < kCachedReadMinimum;
  if (position == 0) StartPrefetch(small ? kSmallReadPrefetchStep : bytes, small);
  const bool readAhead = WaitForPrefetch(position, position + bytes);
  if (bytes >= kCachedReadMinimum) return ReadAt(fd_, position, buffer, bytes, error);
  // A single sector: what the read-ahead read of it without error; else from
  // the medium alone, so an unreadable sector costs only its own 512 bytes
  // and its neighbours are read one by one.
  if (readAhead && prefetchDirect_ && position + bytes <= prefetchData_.size()) {
    std::memcpy(buffer, prefetchData_.data() + position, bytes);
    return 0;
  }
  if (readAhead && !prefetchDirect_ && ReadAt(fd_, position, buffer, bytes, nullptr) == 0) return 0;
  return ReadDirect(position, buffer, bytes, error);
}

// Past the page cache (O_DIRECT) and without the read-ahead thread: a sector
// read again must come from the disk, and one read of a few sectors must
// not set the drive reading the whole disk.
int LinuxFloppyDevice::ReadFromMedium(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) {
  if (fd_ < 0) {
    SetError(error, EBADF, false);
    return -1;
  }
  if (kind_ == Kind::RegularFile) return ReadAt(fd_, position, buffer, bytes, error);
  return ReadDirect(position, buffer, bytes, error);
}

int LinuxFloppyDevice::ReadAt(int fd, uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) {
  const ssize_t got = pread(fd, buffer, bytes, static_cast<off_t>(position));
  if (got < 0) {
    SetError(error, errno, false);
    return -1;
  }
  if (static_cast<uint32_t>(got) != bytes) {
    SetError(error, got == 0 ? ENXIO : EIO, false);  // past the medium's end, or a short medium
    return -1;
  }
  return 0;
}

int LinuxFloppyDevice::ReadDirect(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) {
  if (!EnsureBounce(bytes)) {
    SetError(error, ENOMEM, false);
    return -1;
  }
  if (ReadAt(DirectFd(), position, bounce_, bytes, error) != 0) return -1;
  std::memcpy(buffer, bounce_, bytes);
  return 0;
}

int LinuxFloppyDevice::WriteChunk(uint64_t position, const void* buffer, uint32_t bytes, DeviceError* error) {
  if (fd_ < 0 || access_ != DeviceAccess::Write) {
    SetError(error, EBADF, false);
    return -1;
  }
  // A virtual floppy keeps its size: nothing is written past the medium's end.
  if (mediumBytes_ != 0 && position + bytes > mediumBytes_) {
    SetError(error, ENOSPC, false);
    return -1;
  }
  const bool direct = kind_ != Kind::RegularFile;
  const void* source = buffer;
  if (direct) {
    if (!EnsureBounce(bytes)) {
      SetError(error, ENOMEM, false);
      return -1;
    }
    std::memcpy(bounce_, buffer, bytes);
    source = bounce_;
  }
  // A short write (a file size limit, a full file system) is continued: the
  // rest then fails with the reason.
  for (uint32_t done = 0; done < bytes;) {
    const ssize_t put = pwrite(fd_, static_cast<const unsigned char*>(source) + done, bytes - done,
                               static_cast<off_t>(position + done));
    if (put < 0) {
      const int e = errno;
      SetError(error, e, true);
      if (error && e == EPERM && direct && IsReadOnlyBlockDevice(fd_)) error->writeProtected = true;
      return -1;
    }
    if (put == 0) {
      SetError(error, ENOSPC, false);
      return -1;
    }
    done += static_cast<uint32_t>(put);
  }
  // On a real drive the write has happened only when the medium took it.
  if (direct && fdatasync(fd_) != 0) {
    SetError(error, errno, true);
    return -1;
  }
  return 0;
}

// A whole read of a real disk takes half a minute or more, and the drive
// should go on reading while the job compresses a block. So a second thread
// reads the medium from its start into the page cache, one chunk after the
// other (with the kernel's read-ahead, as a plain copying tool would), and
// the job's reads wait until it has passed their place and then take the
// sectors from the cache. A step that fails is noted and passed over (the
// job's own read of that place then meets and reports it, or an emergency
// read takes its sectors one by one from the medium). It stops at the
// medium's end or when the device is closed.
void LinuxFloppyDevice::StartPrefetch(uint32_t step, bool direct) {
  StopPrefetch();
  // Without waiting for the medium: the main handle has just checked it.
  // Small steps (sector by sector) go past the page cache: no read-ahead
  // window that the kernel would read again page by page after an error.
  prefetchDirect_ = direct;
  prefetchFd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (prefetchDirect_ ? O_DIRECT : 0));
  if (prefetchFd_ < 0 && prefetchDirect_) {
    prefetchDirect_ = false;
    prefetchFd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  if (prefetchFd_ < 0) return;
  posix_fadvise(prefetchFd_, 0, 0, prefetchDirect_ ? POSIX_FADV_RANDOM : POSIX_FADV_SEQUENTIAL);
  stopPrefetch_ = false;
  prefetchDone_ = false;
  prefetched_ = 0;
  prefetchFailed_.clear();
  prefetchStep_ = step;
  if (pthread_create(&prefetchThread_, nullptr, &LinuxFloppyDevice::PrefetchMain, this) != 0) {
    close(prefetchFd_);
    prefetchFd_ = -1;
    return;
  }
  prefetching_ = true;
  posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);  // one stream reads ahead: the thread's
}

void* LinuxFloppyDevice::PrefetchMain(void* self) {
  static_cast<LinuxFloppyDevice*>(self)->Prefetch();
  return nullptr;
}

void LinuxFloppyDevice::Prefetch() {
  uint64_t end = 0;
  void* memory = nullptr;
  unsigned char* scratch = posix_memalign(&memory, kDirectAlignment, prefetchStep_) == 0
                               ? static_cast<unsigned char*>(memory)
                               : nullptr;
  if (scratch && ioctl(prefetchFd_, BLKGETSIZE64, &end) == 0) {
    if (prefetchDirect_) {
      std::lock_guard<std::mutex> lock(prefetchMutex_);
      prefetchData_.assign(static_cast<size_t>(end), 0);
    }
    for (uint64_t at = 0; at < end && !stopPrefetch_; at += prefetchStep_) {
      const size_t step = static_cast<size_t>(end - at < prefetchStep_ ? end - at : prefetchStep_);
      const bool read = pread(prefetchFd_, scratch, step, static_cast<off_t>(at)) == static_cast<ssize_t>(step);
      std::lock_guard<std::mutex> lock(prefetchMutex_);
      if (read && prefetchDirect_) std::memcpy(prefetchData_.data() + at, scratch, step);
      if (!read) prefetchFailed_.push_back(at);
      prefetched_ = at + step;
      prefetchMoved_.notify_all();
    }
  }
  std::free(scratch);
  std::lock_guard<std::mutex> lock(prefetchMutex_);
  prefetchDone_ = true;
  prefetchMoved_.notify_all();
}

bool LinuxFloppyDevice::WaitForPrefetch(uint64_t start, uint64_t end) {
  if (!prefetching_) return false;
  std::unique_lock<std::mutex> lock(prefetchMutex_);
  prefetchMoved_.wait(lock, [this, end] { return prefetchDone_ || prefetched_ >= end; });
  if (prefetched_ < end) return false;
  for (uint64_t at : prefetchFailed_)
    if (at < end && start < at + prefetchStep_) return false;
  return true;
}

void LinuxFloppyDevice::StopPrefetch() {
  if (prefetching_) {
    stopPrefetch_ = true;
    pthread_join(prefetchThread_, nullptr);
    prefetching_ = false;
  }
  if (prefetchFd_ >= 0) close(prefetchFd_);
  prefetchFd_ = -1;
}

void LinuxFloppyDevice::Close() { Finish(nullptr); }

// A virtual floppy's writes sit in the page cache until the flush, which is
// where a failing medium (EIO on NFS, FUSE, a dying USB stick) reports them.
int LinuxFloppyDevice::Finish(DeviceError* error) {
  StopPrefetch();
  if (directFd_ >= 0) close(directFd_);
  directFd_ = -1;
  if (fd_ < 0) {
    SetError(error, EBADF, false);
    return -1;
  }
  int result = 0;
  if (access_ == DeviceAccess::Write && fdatasync(fd_) != 0) {
    SetError(error, errno, true);
    result = -1;
  }
  // The driver's track buffer holds what was sent, not what the medium took:
  // dropping it makes the next read (a verify) come from the medium.
  if (access_ == DeviceAccess::Write && kind_ == Kind::FloppyDriver) ioctl(fd_, FDFLUSH);
  if (close(fd_) != 0 && result == 0) {
    SetError(error, errno, access_ == DeviceAccess::Write);
    result = -1;
  }
  fd_ = -1;
  return result;
}

std::unique_ptr<FloppyDevice> CreateFloppyDevice(const std::string& drive) {
  return std::make_unique<LinuxFloppyDevice>(LinuxFloppyDevice::PathForDrive(drive));
}

}  // namespace dw
