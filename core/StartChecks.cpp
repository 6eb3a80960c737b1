// SPDX-License-Identifier: MIT
#include "StartChecks.h"

#include <cstdio>

#include "FileNames.h"
#include "FileReplace.h"
#include "FloppyPath.h"
#include "Messages.h"
#include "Platform.h"
#include "RescueMap.h"

namespace dw {

namespace {

bool Refuse(MessageSink& sink, int id, const std::string& text) {
  sink.ShowMessage(id, text, MsgIcon::Stop, MsgButtons::Ok);
  return true;
}

bool AnswersNo(MessageSink& sink, int id, const std::string& text) {
  return sink.ShowMessage(id, text, MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes;
}

}  // namespace

int CheckStartRead(const std::string& outputPath, const Settings& settings, MessageSink& sink, bool* resume) {
  if (resume) *resume = false;
  if (IsFloppyPath(outputPath) && Refuse(sink, IDS_OUTPUT_ON_FLOPPY, MessageText(IDS_OUTPUT_ON_FLOPPY))) return -1;
  if (!settings.Suppress && settings.Compatible && HasExtension(outputPath, ".img") &&
      AnswersNo(sink, IDS_COMPATIBLE_NO_DESCRIPTION, MessageText(IDS_COMPATIBLE_NO_DESCRIPTION)))
    return -1;
  if (settings.Emergency && (HasExtension(outputPath, ".imz") || HasExtension(outputPath, ".exe")) &&
      Refuse(sink, IDS_EMERGENCY_NEEDS_IMG, MessageText(IDS_EMERGENCY_NEEDS_IMG)))
    return -1;
  // A target no new image could take is refused before any question.
  if (CheckNewFileTarget(outputPath, sink) != 0) return -1;
  if (NameIsTaken(outputPath)) {
    if (FileIsReadOnly(outputPath) && Refuse(sink, IDS_READ_ONLY, FormatMessageId(IDS_READ_ONLY, {outputPath})))
      return -1;
    const size_t earlier = settings.Emergency && HasExtension(outputPath, ".img") ? EarlierUnreadableSectors(outputPath) : 0;
    if (resume && earlier > 0 &&
        !AnswersNo(sink, IDS_RESUME_RESCUE,
                   FormatMessageId(IDS_RESUME_RESCUE, {outputPath, static_cast<long>(earlier)}))) {
      *resume = true;
      return 0;
    }
    // Asked even when confirmations are suppressed: an existing file is never replaced unasked.
    if (AnswersNo(sink, IDS_REPLACE_FILE, FormatMessageId(IDS_REPLACE_FILE, {outputPath}))) return -1;
  }
  return 0;
}

int CheckStartWrite(const std::string& imagePath, const Settings& settings, MessageSink& sink) {
  if (IsFloppyPath(imagePath) && Refuse(sink, IDS_IMAGE_ON_FLOPPY, MessageText(IDS_IMAGE_ON_FLOPPY))) return -1;
  if (!settings.Suppress && AnswersNo(sink, IDS_CONFIRM_OVERWRITE_DISK, MessageText(IDS_CONFIRM_OVERWRITE_DISK)))
    return -1;
  return 0;
}

void ShowCancelled(MessageSink& sink) {
  sink.ShowMessage(IDS_CANCELLED, MessageText(IDS_CANCELLED), MsgIcon::Exclamation, MsgButtons::Ok);
}

}  // namespace dw
