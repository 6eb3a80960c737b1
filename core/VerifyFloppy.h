// Verify after write: the floppy just written is read back from the medium
// and compared with the image, chunk by chunk, as the write job sent it.
#pragma once

#include "ImageReader.h"
#include "JobDescription.h"
#include "JobOutcome.h"
#include "JobOwner.h"
#include "JobResources.h"
#include "MediaDetection.h"

namespace dw {

// Runs at the end of a write job whose data has all been written, with the
// device closed and the image still open in `open`. Reads that image from
// the start of its sector area again (the same file, whatever has its name
// now), opens the device for reading, compares the disk with the image's
// sector area (the medium's size, as the write job checked) and releases
// them. Done when they agree; Failed after its message (57691 naming the
// first differing sector, 119 for an unreadable sector, 106 or 57668 when
// the device does not open, 122 for the image); Cancelled when the
// owner cancels, which is polled after each chunk. Meanwhile the transfer
// state counts the verify (its verifying flag set) and JOB_PROGRESS follows
// each chunk; the last status is the write job's to post.
JobOutcome VerifyWrittenFloppy(JobResources<CImageReader>& open, const JobDescription& job,
                               const DetectedMedium& medium, JobOwner& owner);

}  // namespace dw
