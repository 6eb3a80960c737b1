// SPDX-License-Identifier: MIT
#include "DriveChoice.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "CancelSignals.h"
#include "DiskWait.h"
#include "DriveDiscovery.h"
#include "FileNames.h"
#include "LinuxFloppyDevice.h"
#include "MediaTable.h"
#include "Messages.h"

namespace dw {

namespace {

void ShowStop(MessageSink& sink, int id, const std::string& text) {
  sink.ShowMessage(id, text, MsgIcon::Stop, MsgButtons::Ok);
}

bool Exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

// 67108864 → "67,108,864".
std::string Grouped(uint64_t number) {
  // Commas go in from the right, so the positions still to come do not shift: 67108864 becomes
  // 67108,864 with `at` 8, then 67,108,864 with `at` 5, and the loop ends at 2.
  std::string digits = std::to_string(number);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// 1680 × 1024 bytes, which is 3360 sectors of 512.
constexpr uint64_t kSixteenEightyBytes = 1720320;

}  // namespace

// A serial number without a model gives "/dev/sdb (serial 3000)"; with neither, the path stands
// alone without brackets.
std::string DriveSummary(const FloppyDrive& drive) {
  std::string details = drive.model;
  if (!drive.serial.empty()) details += (details.empty() ? "serial " : ", serial ") + drive.serial;
  return details.empty() ? drive.path : drive.path + " (" + details + ")";
}

// The first choice that applies wins, and the USB search runs only when nothing else names a
// drive. A return of 0 without AssignDrive leaves the existing mapping of the drive letters in
// force.
int ChooseDrive(const LinuxCommandLine& line, MessageSink& sink) {
  if (!line.drives.empty()) {
    LinuxFloppyDevice::AssignDrive("A:", line.drives.front());
    return 0;
  }
  const char* variable = std::getenv("DISKWRIGHT_DRIVE_A");
  // A variable that is set but empty counts as not set.
  if (line.driveB || (variable && *variable) || Exists("/dev/fd0")) return 0;
  const std::vector<FloppyDrive> drives = DriveDiscovery::UsbDrives();
  if (drives.size() == 1) {
    LinuxFloppyDevice::AssignDrive("A:", drives.front().path);
    sink.ShowMessage(IDS_USING_USB_DRIVE, FormatMessageId(IDS_USING_USB_DRIVE, {DriveSummary(drives.front())}),
                     MsgIcon::Information, MsgButtons::Ok);
    return 0;
  }
  if (drives.empty()) {
    ShowStop(sink, IDS_NO_FLOPPY_DRIVE, MessageText(IDS_NO_FLOPPY_DRIVE));
    return -1;
  }
  // With several drives none is picked, since a write to the wrong one would destroy its disk; the
  // message lists each on an indented line of its own.
  std::string list;
  for (const FloppyDrive& drive : drives) list += (list.empty() ? "  " : "\n  ") + DriveSummary(drive);
  ShowStop(sink, IDS_SEVERAL_USB_DRIVES,
           FormatMessageId(IDS_SEVERAL_USB_DRIVES, {static_cast<int>(drives.size()), list}));
  return -1;
}

// The trailer wins over the size. Only a .img file is measured, because the length of a compressed
// image says nothing about its disk; a size that matches no kind gives 0.
int ImageSectorsPerTrack(const std::string& path, int trailerSectorsPerTrack) {
  if (trailerSectorsPerTrack > 0) return trailerSectorsPerTrack;
  struct stat st;
  if (!HasExtension(path, ".img") || stat(path.c_str(), &st) != 0) return 0;
  int count = 0;
  const MediumKind* kinds = MediumKinds(&count);
  for (int i = 0; i < count; ++i)
    if (static_cast<uint64_t>(st.st_size) == kinds[i].bytes) return kinds[i].sectorsPerTrack;
  return 0;
}

int WaitForDisk(const std::string& drive, MessageSink& sink, const std::function<bool()>& cancelled) {
  const std::string path = LinuxFloppyDevice::PathForDrive(drive);
  // Only a definite ABSENT starts the wait; any other answer returns 0 and leaves the drive to the
  // job itself.
  if (DiskWait::DiskIn(path) != DiskWait::ABSENT) return 0;
  sink.ShowMessage(IDS_WAITING_FOR_DISK, FormatMessageId(IDS_WAITING_FOR_DISK, {sink.DriveDisplayName(drive)}),
                   MsgIcon::Information, MsgButtons::Ok);
  return DiskWait::Wait(path, cancelled);
}

int PrepareJobDrive(const LinuxCommandLine& line, MessageSink& sink) {
  if (ChooseDrive(line, sink) != 0) return -1;
  if (!line.wait) return 0;
  // CancelSignal changes only while SignalHandlers are installed, so the caller must hold them
  // before this wait; without them the signal does not reach this check.
  return WaitForDisk(line.driveB ? "B:" : "A:", sink, [] { return CancelSignal() != 0; });
}

int CheckDriveLimits(const std::string& drive, bool writing, int imageSectorsPerTrack, MessageSink& sink) {
  FloppyDrive found;
  const std::string path = LinuxFloppyDevice::PathForDrive(drive);
  // A path that cannot be described passes as well, so 0 means no known limit, not a working
  // drive.
  if (DriveDiscovery::DescribePath(path, &found) != 0 || found.kind == FloppyDrive::CONTROLLER) return 0;
  // For a write the image counts too: the disk now in the drive may have another size, yet 21
  // sectors per track would make it a 1680 kB one.
  const bool sixteenEighty = found.mediumBytes == kSixteenEightyBytes || (writing && imageSectorsPerTrack == 21);
  if (found.kind == FloppyDrive::USB && sixteenEighty) {
    ShowStop(sink, IDS_USB_NO_1680, FormatMessageId(IDS_USB_NO_1680, {sink.DriveDisplayName(drive)}));
    return -1;
  }
  // Size 0 means no medium size is known, so there is nothing to refuse. This comes after the 1680
  // kB check, which has a more exact message for USB drives.
  if (found.mediumBytes == 0 || IsFloppyMediumSize(found.mediumBytes)) return 0;
  ShowStop(sink, IDS_NOT_FLOPPY_SIZE,
           FormatMessageId(IDS_NOT_FLOPPY_SIZE, {sink.DriveDisplayName(drive), Grouped(found.mediumBytes)}));
  return -1;
}

}  // namespace dw
