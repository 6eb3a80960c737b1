// SPDX-License-Identifier: MIT
// Before a job: its drive claimed for the whole job, an image that is the
// drive itself refused, and the image a write or a compare reads claimed
// against jobs that would use it as their drive.
#pragma once

#include <string>

#include "DriveLock.h"
#include "ImageInput.h"
#include "MessageLines.h"

namespace dw {

// An image file that is the drive's own device or file (through any link)
// is refused with `sameFileId` before anything is opened for writing, and
// the drive is claimed in `lock`. 0, or -1 after the message.
int ClaimDrive(const std::string& drive, const std::string& imagePath, int sameFileId, DriveLock& lock,
               CMessageLines& messages);

// The image a write or a compare reads is read while no job may use it as
// its drive: the claim is taken on the open `input`, or on the path when
// it is no regular file (and so not open). 0, or -1 after the message.
int ClaimImage(const std::string& imagePath, const CImageInput& input, DriveLock& lock, CMessageLines& messages);

// The claims of a job that reads an image (a write, a compare): its drive,
// an image that is the drive refused, and the image. 0, or -1 after the message.
int ClaimForImageJob(const std::string& drive, const std::string& imagePath, const CImageInput& input,
                     DriveLock& driveLock, DriveLock& imageLock, CMessageLines& messages);

}  // namespace dw
