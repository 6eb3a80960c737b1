// Verify after write: the floppy just written is read back from the medium
// and compared with the image, chunk by chunk, as the write job sent it.
#pragma once

#include <string>

#include "FloppyDevice.h"
#include "JobOwner.h"
#include "MediaDetection.h"

namespace dw {

// Runs at the end of a write job whose data has all been written and whose
// device and image are closed. Opens both again, compares the disk with the
// image's sector area (the medium's size, as the write job checked) and posts the
// job's last status: JOB_DONE when they agree; JOB_FAILED after its message
// (57691 naming the first differing sector, 119 for an unreadable sector, 106
// or 57668 when the device does not open, 106 or 122 for the image); nothing
// when the owner cancels, which is polled after each chunk. Meanwhile the
// transfer state counts the verify (its verifying flag set) and JOB_PROGRESS
// follows each chunk. 0 after JOB_DONE, else -1.
int VerifyWrittenFloppy(FloppyDevice& device, const std::string& imagePath, bool compressed,
                        const DetectedMedium& medium, const std::string& drive, JobOwner& owner);

}  // namespace dw
