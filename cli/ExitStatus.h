// SPDX-License-Identifier: MIT
// The exit statuses of the Linux program, for scripts, and their table in
// the help text and the manual.
#pragma once

#include <vector>

#include "JobOutcome.h"

namespace dw {

enum ExitStatus {
  EXIT_DONE = 0,              // done exactly: the image or the disk holds what was read or written
  EXIT_FAILED = 1,            // the transfer had begun and failed
  EXIT_USAGE = 2,             // the command line is wrong; nothing was touched
  EXIT_DONE_WITH_LOSSES = 3,  // an emergency read completed with unreadable sectors saved as zeros
  EXIT_REFUSED = 4,           // refused: nothing on the disk or in the image changed
  EXIT_SIGNALLED = 128,       // plus the signal's number: cancelled by that signal
};

// The exit status of a job that ended with `outcome`; a cancel is told by
// the signal that asked for it.
int ExitStatusFor(JobOutcome outcome, int cancelSignal);

// True for the statuses of a job that is done (0 and 3).
inline bool IsDoneStatus(int status) { return status == EXIT_DONE || status == EXIT_DONE_WITH_LOSSES; }

// One line of the exit-status table of the help text and the manual.
struct ExitStatusText {
  const char* status;
  const char* text;
};
const std::vector<ExitStatusText>& ExitStatusTexts();

}  // namespace dw
