// SPDX-License-Identifier: MIT
#include "DriveClaim.h"

#include "LinuxFloppyDevice.h"
#include "Messages.h"

namespace dw {

// Refuses a job whose image is the drive itself, or whose drive or image is busy in another job.
// For a job that reads an image, the drive is claimed first and the image second; both claims stay
// in locks that the caller owns.
int ClaimDrive(const std::string& drive, const std::string& imagePath, int sameFileId, DriveLock& lock,
               CMessageLines& messages) {
  const std::string drivePath = LinuxFloppyDevice::PathForDrive(drive);
  // Checked before the lock, so a job refused here has claimed nothing.
  if (IsSameDriveFile(imagePath, drivePath)) {
    messages.ShowError(sameFileId, MessageText(sameFileId));
    return -1;
  }
  if (lock.Acquire(drivePath) == DriveLock::BUSY) {
    messages.ShowError(IDS_DRIVE_BUSY, FormatMessageId(IDS_DRIVE_BUSY, {DriveText(drive)}));
    return -1;
  }
  return 0;
}

int ClaimImage(const std::string& imagePath, const CImageInput& input, DriveLock& lock, CMessageLines& messages) {
  const int fd = input.Descriptor();
  const DriveLock::Result claimed = fd >= 0 ? lock.AcquireShared(fd) : lock.AcquireShared(imagePath);
  // BUSY is the one result that refuses; after another outcome the job goes on.
  if (claimed != DriveLock::BUSY) return 0;
  messages.ShowError(IDS_IMAGE_BUSY, FormatMessageId(IDS_IMAGE_BUSY, {imagePath}));
  return -1;
}

int ClaimForImageJob(const std::string& drive, const std::string& imagePath, const CImageInput& input,
                     DriveLock& driveLock, DriveLock& imageLock, CMessageLines& messages) {
  if (ClaimDrive(drive, imagePath, IDS_IMAGE_ON_FLOPPY, driveLock, messages) != 0) return -1;
  return ClaimImage(imagePath, input, imageLock, messages);
}

}  // namespace dw
