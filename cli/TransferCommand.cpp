// SPDX-License-Identifier: MIT
// The transfer jobs: -r IMAGE reads the disk into an image, -w IMAGE writes
// an image to the disk (and reads it back to verify it); each with its
// checks and questions first, the drive claimed for the whole job, its
// closing line and its record.
#include <string>

#include "Commands.h"
#include "Containers.h"
#include "DriveChoice.h"
#include "DriveClaim.h"
#include "ExitStatus.h"
#include "FileNames.h"
#include "ImageInput.h"
#include "ImageNameChecks.h"
#include "RunJob.h"
#include "Messages.h"
#include "RecordedRun.h"
#include "RescueMap.h"
#include "StartChecks.h"

namespace dw {

namespace {

StartChoices ChoicesOf(const LinuxCommandLine& line) {
  StartChoices choices;
  choices.suppress = line.force;
  choices.compatible = line.compatible;
  choices.emergency = line.emergency;
  return choices;
}

// An image with zeros in place of unreadable sectors says so, and where
// they are named; a map that could not be written is not named as if it
// were there.
std::string Losses(const LinuxCommandLine& line, const TransferState& state) {
  const long unreadable = static_cast<long>(state.unreadableSectors);
  if (unreadable == 0 && !state.mapNotWritten) return std::string();
  const std::string map = state.mapNotWritten ? std::string("no map") : "map: " + MapPathFor(line.imagePath);
  return FormatText(" with %d unreadable sectors (%s)", {unreadable, map});
}

// The closing line of a job that is done: what was moved, where, and the
// SHA-256 of the sector area.
std::string ClosingLine(const LinuxCommandLine& line, const TransferState& state, JobKind kind,
                        const std::string& digest) {
  const std::string amount = state.KindText();
  const std::string drive = DriveText(line.driveB ? "B:" : "A:");
  if (kind == JobKind::Write) {
    return FormatText("diskwright: done: %s written to %s from %s%s, sha256 %s",
                      {amount, drive, line.imagePath, line.verify ? " and verified" : "", digest});
  }
  if (kind == JobKind::Resume) {
    // A resume says what it read: the sectors it read again, of which disk.
    const long reread = static_cast<long>(state.identitySectors + state.resumedSectors);
    return FormatText("diskwright: done: %d sectors of a %s disk read again from %s into %s%s, sha256 %s",
                      {reread, amount, drive, line.imagePath, Losses(line, state), digest});
  }
  return FormatText("diskwright: done: %s read from %s into %s%s, sha256 %s",
                    {amount, drive, line.imagePath, Losses(line, state), digest});
}

int Finish(const LinuxCommandLine& line, CommandContext& context, CMessageLines& messages, const JobRequest& request,
           const JobResult& result) {
  if (IsDoneStatus(result.status))
    messages.ShowLine(ClosingLine(line, context.transfer, request.kind, result.digest), line.bell);
  return result.status;
}

// A self-extracting image needs the stub the program carries in memory; a
// program built without one refuses .exe before the drive is touched, rather
// than save a bare stream under that name.
int CheckStubForRead(const std::string& path, CMessageLines& messages) {
  if (!HasExtension(path, ".exe") || LinkedStub().size != 0) return 0;
  messages.ShowError(IDS_NO_LINKED_STUB, MessageText(IDS_NO_LINKED_STUB));
  return -1;
}

int Read(const LinuxCommandLine& line, CommandContext& context, CMessageLines& messages, RecordedJob* recorded) {
  if (PrepareJobDrive(line, messages) != 0) return RefusedOrCancelled(messages);
  JobRequest request{JobKind::Read, JobDescriptionFor(line), IDS_READING_FLOPPY};
  int compressed = 0;
  if (CheckReadExtension(line.imagePath, &compressed, messages) != 0) return EXIT_REFUSED;
  if (CheckStubForRead(line.imagePath, messages) != 0) return EXIT_REFUSED;
  request.job.compressed = compressed != 0;
  // Reading onto the drive being read destroys the source disk.
  DriveLock lock;
  if (ClaimDrive(request.job.drive, line.imagePath, IDS_OUTPUT_ON_FLOPPY, lock, messages) != 0) return EXIT_REFUSED;
  if (CheckStartRead(line.imagePath, ChoicesOf(line), messages, &request.job.resume) != 0)
    return RefusedOrCancelled(messages);
  if (request.job.resume) request.kind = recorded->kind = JobKind::Resume;
  recorded->result = RunJob(request, line, context, messages, nullptr);
  return Finish(line, context, messages, request, recorded->result);
}

int Write(const LinuxCommandLine& line, CommandContext& context, CMessageLines& messages, RecordedJob* recorded) {
  if (PrepareJobDrive(line, messages) != 0) return RefusedOrCancelled(messages);
  CImageInput input;
  ImageFacts facts;
  if (OpenImageToRead(line.imagePath, input, &facts, messages) != 0) return EXIT_REFUSED;
  ShowImageDescription(line.imagePath, facts);
  recorded->imageDescription = facts.description;
  JobRequest request{JobKind::Write, JobDescriptionFor(line), IDS_WRITING_FLOPPY};
  DescribeImageForJob(facts, &request.job);
  DriveLock lock, imageLock;
  if (ClaimForImageJob(request.job.drive, line.imagePath, input, lock, imageLock, messages) != 0) return EXIT_REFUSED;
  if (CheckStartWrite(line.imagePath, ChoicesOf(line), messages) != 0) return RefusedOrCancelled(messages);
  recorded->result = RunJob(request, line, context, messages, &input);
  return Finish(line, context, messages, request, recorded->result);
}

}  // namespace

int ReadCommand(const LinuxCommandLine& line, CommandContext& context) {
  return RunRecorded(line, context, JobKind::Read, Read);
}

int WriteCommand(const LinuxCommandLine& line, CommandContext& context) {
  return RunRecorded(line, context, JobKind::Write, Write);
}

}  // namespace dw
