// SPDX-License-Identifier: MIT
// The disk compared with an image's sector area in memory: the verify after
// a write, and the heart of the compare job, which writes nothing. The disk is read back
// from the medium, chunk by chunk; the device is opened afresh for it
// (after a write, the write handle is closed first, which puts what it
// wrote on the medium and drops what the system held of it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FloppyDevice.h"
#include "JobDescription.h"
#include "JobOutcome.h"
#include "JobEnvironment.h"
#include "JobEvents.h"
#include "MediaDetection.h"

namespace dw {

// How the disk compared with the area.
struct DiskComparison {
  int result = COMPARISON_EQUAL;  // EQUAL, DIFFERS, UNREADABLE, or NONE after a cancel
  uint32_t sector = 0;            // DIFFERS, UNREADABLE: the first such sector (from 0)
  uint32_t errorCode = 0;         // UNREADABLE: the device's code
};

// Reads the open `device` from its first sector to the end of `area` (the
// medium's size) and compares. A chunk that cannot be read is read again
// sector by sector, so that the first unreadable sector is named (and a
// chunk whose sectors all read on their own is compared as read). After
// each chunk the transfer state counts it and JOB_PROGRESS goes out for
// `kind`; the cancel flag is polled then, as the job's rules say.
// Records the result in the transfer state. Shows nothing.
DiskComparison CompareDiskWithArea(FloppyDevice& device, const std::vector<unsigned char>& area,
                                   const DetectedMedium& medium, const JobDescription& job,
                                   JobEnvironment& environment, JobEvents& events, JobKind kind);

// Runs at the end of a write job whose data has all been written and whose
// device is closed. Opens `device` for reading, compares the disk with
// `area` and closes it again. Done when they agree; Failed after its
// message (IDS_VERIFY_MISMATCH naming the first differing sector, IDS_VERIFY_UNREADABLE the first
// unreadable one, IDS_OPEN_FAILED or IDS_WRITE_PROTECTED when the device does not open); Cancelled
// when the owner cancels. Meanwhile the transfer state counts the verify
// (its verifying flag set) and JOB_PROGRESS of JobKind::Verify follows each
// chunk; the last status is the write job's to tell.
JobOutcome VerifyWrittenFloppy(FloppyDevice& device, const std::vector<unsigned char>& area,
                               const JobDescription& job, const DetectedMedium& medium, JobEnvironment& environment,
                               JobEvents& events);

// The text of message `id` naming `sector` by cylinder, head and sector,
// with the device's error code.
std::string SectorAddressText(int id, uint32_t sector, int sectorsPerTrack, uint32_t errorCode);

}  // namespace dw
