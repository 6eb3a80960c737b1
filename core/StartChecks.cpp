// SPDX-License-Identifier: MIT
#include "StartChecks.h"

#include <cstdio>

#include "FileNames.h"
#include "FileReplace.h"
#include "Messages.h"
#include "Platform.h"
#include "RescueMap.h"

namespace dw {

namespace {

// Returns true whatever the sink answers, so a check can chain it after its condition with && and
// return -1 from the same if; the message appears only when the condition holds.
bool Refuse(MessageSink& sink, int id, const std::string& text) {
  sink.ShowMessage(id, text, MsgIcon::Stop, MsgButtons::Ok);
  return true;
}

// Every answer but Yes counts as a no, so a question closed in some other way never lets the
// caller go ahead.
bool AnswersNo(MessageSink& sink, MsgKind kind, int id, const std::string& text) {
  return sink.ShowMessage(id, text, MsgIcon::Question, MsgButtons::YesNo, kind) != MsgAnswer::Yes;
}

// The sectors an earlier read left in the image `imagePath`, as its map
// says; a map that cannot be used is named in a note, and counts none.
size_t EarlierSectorsToRead(const std::string& imagePath, MessageSink& sink) {
  EarlierRead earlier;
  const std::string mapPath = MapPathFor(imagePath);
  // Stale and Rejected maps end in 0 just as a missing one does, so CheckStartRead goes on to its
  // replace question; only these two show a note first.
  switch (FindEarlierRead(imagePath, &earlier)) {
    case EarlierMap::Usable:
      return earlier.toRead.size();
    case EarlierMap::Stale:
      sink.ShowMessage(IDS_MAP_STALE, FormatMessageId(IDS_MAP_STALE, {mapPath, imagePath}), MsgIcon::Information,
                       MsgButtons::Ok);
      return 0;
    case EarlierMap::Rejected:
      sink.ShowMessage(IDS_MAP_REJECTED, FormatMessageId(IDS_MAP_REJECTED, {mapPath}), MsgIcon::Information,
                       MsgButtons::Ok);
      return 0;
    case EarlierMap::None:
      return 0;
  }
  return 0;
}

}  // namespace

StartChoices StartChoicesOf(const Settings& settings) {
  StartChoices choices;
  choices.suppress = settings.Suppress != 0;
  choices.compatible = settings.Compatible != 0;
  choices.emergency = settings.Emergency != 0;
  return choices;
}

int CheckStartRead(const std::string& outputPath, const Settings& settings, MessageSink& sink, bool* resume) {
  return CheckStartRead(outputPath, StartChoicesOf(settings), sink, resume);
}

int CheckStartRead(const std::string& outputPath, const StartChoices& choices, MessageSink& sink, bool* resume) {
  // Cleared before the first check, so that every refusal leaves false and a value from an earlier
  // call cannot survive.
  if (resume) *resume = false;
  if (IsFloppyPath(outputPath) && Refuse(sink, IDS_OUTPUT_ON_FLOPPY, MessageText(IDS_OUTPUT_ON_FLOPPY))) return -1;
  if (!choices.suppress && choices.compatible && HasExtension(outputPath, ".img") &&
      AnswersNo(sink, MsgKind::NoDescription, IDS_COMPATIBLE_NO_DESCRIPTION, MessageText(IDS_COMPATIBLE_NO_DESCRIPTION)))
    return -1;
  // Unlike the question above, this refusal does not depend on choices.suppress: suppressing
  // confirmations skips questions, not refusals.
  if (choices.emergency && (HasExtension(outputPath, ".imz") || HasExtension(outputPath, ".exe")) &&
      Refuse(sink, IDS_EMERGENCY_NEEDS_IMG, MessageText(IDS_EMERGENCY_NEEDS_IMG)))
    return -1;
  // A target no new image could take, or no map, is refused before any question.
  if (CheckNewFileTarget(outputPath, sink) != 0) return -1;
  if (choices.emergency && CheckNewFileTarget(MapPathFor(outputPath), sink, NewFileRole::Map) != 0) return -1;
  if (NameIsTaken(outputPath)) {
    if (FileIsReadOnly(outputPath) && Refuse(sink, IDS_READ_ONLY, FormatMessageId(IDS_READ_ONLY, {outputPath})))
      return -1;
    // The map is looked up even when `resume` is null, so the notes on an unusable map still
    // appear although resuming is then not offered.
    const size_t earlier = choices.emergency && HasExtension(outputPath, ".img") ? EarlierSectorsToRead(outputPath, sink) : 0;
    // A count of 0 also picks the plural text here, but the test of `earlier` below keeps it from
    // being shown.
    const int question = earlier == 1 ? IDS_RESUME_RESCUE_ONE : IDS_RESUME_RESCUE;
    // With 3 sectors left, Yes sets *resume and returns 0 without the replace question, since the
    // existing image is kept and completed; any other answer falls through to that question.
    if (resume && earlier > 0 &&
        !AnswersNo(sink, MsgKind::ResumeRescue, question,
                   FormatMessageId(question, {outputPath, static_cast<long>(earlier)}))) {
      *resume = true;
      return 0;
    }
    // Asked even when confirmations are suppressed: an existing file is never replaced unasked.
    if (AnswersNo(sink, MsgKind::ReplaceImage, IDS_REPLACE_FILE, FormatMessageId(IDS_REPLACE_FILE, {outputPath}))) return -1;
  }
  return 0;
}

int CheckStartWrite(const std::string& imagePath, const Settings& settings, MessageSink& sink) {
  return CheckStartWrite(imagePath, StartChoicesOf(settings), sink);
}

// The floppy path is refused before the overwrite question, so nobody confirms a write that cannot
// start; choices.suppress drops only the question.
int CheckStartWrite(const std::string& imagePath, const StartChoices& choices, MessageSink& sink) {
  if (IsFloppyPath(imagePath) && Refuse(sink, IDS_IMAGE_ON_FLOPPY, MessageText(IDS_IMAGE_ON_FLOPPY))) return -1;
  if (!choices.suppress && AnswersNo(sink, MsgKind::OverwriteDisk, IDS_CONFIRM_OVERWRITE_DISK, MessageText(IDS_CONFIRM_OVERWRITE_DISK)))
    return -1;
  return 0;
}

void ShowCancelled(MessageSink& sink) {
  sink.ShowMessage(IDS_CANCELLED, MessageText(IDS_CANCELLED), MsgIcon::Exclamation, MsgButtons::Ok);
}

void ShowCancelled(MessageSink& sink, const TransferState& state) {
  // Until the disk holds the whole image, the plain cancel message is the right one.
  if (!state.written) return ShowCancelled(sink);
  sink.ShowMessage(IDS_WRITTEN_NOT_VERIFIED, MessageText(IDS_WRITTEN_NOT_VERIFIED), MsgIcon::Exclamation,
                   MsgButtons::Ok);
}

}  // namespace dw
