// SPDX-License-Identifier: MIT
#include "ExitCodes.h"

namespace dw {

namespace {

// Maps a job's outcome to the process exit code and builds help lines from the same codes. The
// switch and the table share only the constants, so a new code has to be entered in both.
struct ExitCodeText {
  int code;
  const char* meaning;
};

// The one table of the codes and their texts.
const ExitCodeText kExitCodes[] = {
    {kExitDone, "Done"},
    {kExitDoneWithLosses, "Done, unreadable sectors saved as zeros"},
    {kExitRefused, "Refused, nothing was changed"},
    {kExitCancelled, "Cancelled"},
    {kExitFailed, "Failed, or the command line was refused"},
};

}  // namespace

int ExitCodeFor(JobOutcome outcome) {
  switch (outcome) {
    case JobOutcome::Done: return kExitDone;
    case JobOutcome::DoneWithLosses: return kExitDoneWithLosses;
    case JobOutcome::Refused: return kExitRefused;
    case JobOutcome::Cancelled: return kExitCancelled;
    case JobOutcome::Failed:
    case JobOutcome::Differs:  // only the Linux program compares
      return kExitFailed;
  }
  // Catches a value the switch does not name, so it ends as a failure (-1).
  return kExitFailed;
}

const std::vector<std::string>& ExitCodeHelpLines() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> texts;
    for (const ExitCodeText& entry : kExitCodes) texts.push_back(std::to_string(entry.code) + "\t\t" + entry.meaning);
    return texts;
  }();
  return lines;
}

}  // namespace dw
