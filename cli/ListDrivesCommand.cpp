// SPDX-License-Identifier: MIT
// diskwright --list-drives [--json]: the floppy drives of the machine.
#include "Commands.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "ControlCharacters.h"
#include "DriveDiscovery.h"
#include "ExitStatus.h"
#include "JsonText.h"
#include "LineMessages.h"
#include "MediaTable.h"
#include "Messages.h"
#include "StandardStreams.h"

namespace dw {

namespace {

// Whatever is not CONTROLLER is reported as "usb"; a further kind of drive would need its own case
// here and in LineOf.
const char* KindName(const FloppyDrive& drive) { return drive.kind == FloppyDrive::CONTROLLER ? "controller" : "usb"; }

// "1440 kB", "none", "67108864 bytes", "unknown (the drive cannot be opened)".
std::string MediumText(const FloppyDrive& drive) {
  // This test has to come first: mediumBytes has a meaning only when the medium is known, and 0
  // then stands for an empty drive.
  if (!drive.mediumKnown) return "unknown (the drive cannot be opened)";
  if (drive.mediumBytes == 0) return "none";
  int count = 0;
  const MediumKind* kinds = MediumKinds(&count);
  // Only an exact size matches, and the first match in the table wins; other sizes fall through to
  // the plain byte count.
  for (int i = 0; i < count; ++i)
    if (kinds[i].bytes == drive.mediumBytes) return kinds[i].kindText;
  return std::to_string(drive.mediumBytes) + " bytes";
}

// A script can tell three cases apart by medium_bytes: null when the drive could not be opened, 0
// when it holds no disk, otherwise the size.
CJsonObject JsonOf(const FloppyDrive& drive) {
  CJsonObject entry;
  entry.String("path", drive.path).StringOrNull("by_id", drive.byId);
  entry.StringOrNull("model", drive.model).StringOrNull("serial", drive.serial);
  if (drive.mediumKnown)
    entry.Number("medium_bytes", static_cast<long long>(drive.mediumBytes));
  else
    entry.Null("medium_bytes");
  entry.String("kind", KindName(drive));
  return entry;
}

// "/dev/sdb: USB floppy drive TEAC FD-05PUB, serial 3000, /dev/disk/by-id/...; disk: none"
std::string LineOf(const FloppyDrive& drive) {
  const bool controller = drive.kind == FloppyDrive::CONTROLLER;
  std::string line = drive.path + (controller ? ": floppy controller drive" : ": USB floppy drive");
  // Each optional part brings its own separator, so a missing model, serial or id leaves no stray
  // comma or space.
  if (!drive.model.empty()) line += " " + drive.model;
  if (!drive.serial.empty()) line += ", serial " + drive.serial;
  if (!drive.byId.empty()) line += ", " + drive.byId;
  return line + "; disk: " + MediumText(drive);
}

}  // namespace

int ListDrivesCommand(const LinuxCommandLine& line, CommandContext&) {
  const std::vector<FloppyDrive> drives = DriveDiscovery::List();
  std::string text;
  if (line.json) {
    std::vector<CJsonObject> entries;
    for (const FloppyDrive& drive : drives) entries.push_back(JsonOf(drive));
    text = CJsonObject().Objects("drives", entries).Text() + "\n";
  } else {
    // A device's names are its maker's: on a terminal they must not act as commands.
    const bool terminal = isatty(STDOUT_FILENO) != 0;
    for (const FloppyDrive& drive : drives)
      text += (terminal ? EscapeControlCharacters(LineOf(drive)) : LineOf(drive)) + "\n";
  }
  // In JSON the empty "drives" list already says it, so the message is for the text form only.
  // Finding no drive still ends with EXIT_DONE.
  if (drives.empty() && !line.json) {
    CLineMessages messages;
    messages.Say(IDS_NO_DRIVES_LISTED, MessageText(IDS_NO_DRIVES_LISTED), MsgIcon::Information);
  }
  WriteResult(text);
  return EXIT_DONE;
}

}  // namespace dw
