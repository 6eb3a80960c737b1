// SPDX-License-Identifier: MIT
// The drive of a job on Linux: which device it is (--drive, the drive
// variables, /dev/fd0, else the one USB floppy drive there is), a wait for
// its disk (--wait), and what a drive cannot do, refused before the first
// sector moves: 1680 kB disks in a USB floppy drive, and a medium of no
// floppy's size (a USB stick named by mistake).
#pragma once

#include <functional>
#include <string>

#include "DriveDiscovery.h"
#include "LinuxOptions.h"
#include "MessageSink.h"

namespace dw {

// Settles the device of the job's drive for the rest of the run: --drive's,
// or, for A: when neither DISKWRIGHT_DRIVE_A nor /dev/fd0 exists, the USB
// floppy drive found (named in a note). 0, or -1 after the message when
// several or none were found.
int ChooseDrive(const LinuxCommandLine& line, MessageSink& sink);

// Waits until a disk is in `drive` (at once when there is one), with a note
// while it waits; the drive is not held meanwhile, so that a drive that locks
// its door while open lets the disk in. -1 when `cancelled` returned true.
int WaitForDisk(const std::string& drive, MessageSink& sink, const std::function<bool()>& cancelled);

// At the start of a job: its drive chosen (ChooseDrive) and, with --wait,
// its disk waited for until it is in or a cancel signal comes. 0, or -1
// after the message (or with the cancel signal noted).
int PrepareJobDrive(const LinuxCommandLine& line, MessageSink& sink);

// Before the job's first transfer on `drive`: refuses what the drive cannot
// do. `imageSectorsPerTrack` is the image's kind for a write (0 when not
// known). 0, or -1 after the message.
int CheckDriveLimits(const std::string& drive, bool writing, int imageSectorsPerTrack, MessageSink& sink);

// The sectors per track of the image a write reads, as its trailer
// (`trailerSectorsPerTrack`, 0 for none) or a plain image's size tells
// them; 0 when neither does.
int ImageSectorsPerTrack(const std::string& path, int trailerSectorsPerTrack);

// "/dev/sdb (TEAC FD-05PUB, serial 3000)": a drive as the messages name it.
std::string DriveSummary(const FloppyDrive& drive);

}  // namespace dw
