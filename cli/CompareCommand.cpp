// SPDX-License-Identifier: MIT
// --compare IMAGE: the disk read and compared with an image, nothing
// written. The answer goes to standard output, for scripts, as cmp gives
// it: status 0 equal, 1 different, 4 when they could not be compared.
#include <string>

#include "Commands.h"
#include "ComparedSector.h"
#include "ControlCharacters.h"
#include "DriveChoice.h"
#include "DriveClaim.h"
#include "ExitStatus.h"
#include "ImageInput.h"
#include "RunJob.h"
#include "Messages.h"
#include "RecordedRun.h"
#include "StandardStreams.h"

namespace dw {

namespace {

// "IMAGE: The floppy disk equals the image file", or where the two differ;
// nothing when they were not compared.
void ShowVerdict(const std::string& path, const TransferState& state) {
  std::string verdict;
  if (state.comparison == COMPARISON_EQUAL) verdict = MessageText(IDS_COMPARE_EQUAL);
  if (state.comparison == COMPARISON_DIFFERS) {
    const SectorAddress at = ComparedAddress(state);
    verdict = FormatMessageId(IDS_COMPARE_DIFFERS, {at.cylinder, at.head, at.sector});
  }
  if (state.comparison == COMPARISON_SIZE_DIFFERS)
    verdict = FormatMessageId(IDS_COMPARE_SIZE_DIFFERS, {state.KindText()});
  // A name is untrusted too: on a terminal it must not act as commands.
  if (!verdict.empty()) WriteResult(ForStandardOutput(path) + ": " + verdict + "\n");
}

int Compare(const LinuxCommandLine& line, CommandContext& context, CMessageLines& messages, RecordedJob* recorded) {
  if (PrepareJobDrive(line, messages) != 0) return RefusedOrCancelled(messages);
  CImageInput input;
  ImageFacts facts;
  if (OpenImageToRead(line.imagePath, input, &facts, messages) != 0) return EXIT_REFUSED;
  recorded->imageDescription = facts.description;
  JobRequest request{JobKind::Compare, JobDescriptionFor(line), IDS_COMPARING_FLOPPY};
  DescribeImageForJob(facts, &request.job);
  DriveLock lock, imageLock;
  if (ClaimForImageJob(request.job.drive, line.imagePath, input, lock, imageLock, messages) != 0) return EXIT_REFUSED;
  recorded->result = RunJob(request, line, context, messages, &input);
  // Like cmp: 1 when they differ; a disk or image that cannot be compared is refused.
  const int status = recorded->result.outcome == JobOutcome::Failed ? EXIT_REFUSED : recorded->result.status;
  ShowVerdict(line.imagePath, context.transfer);
  if (!IsDoneStatus(status)) return status;
  messages.ShowLine(FormatText("diskwright: done: %s compared on %s with %s: equal, sha256 %s",
                               {context.transfer.KindText(), DriveText(request.job.drive), line.imagePath,
                                recorded->result.digest}),
                    line.bell);
  return status;
}

}  // namespace

int CompareCommand(const LinuxCommandLine& line, CommandContext& context) {
  return RunRecorded(line, context, JobKind::Compare, Compare);
}

}  // namespace dw
