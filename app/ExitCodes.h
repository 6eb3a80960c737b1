// SPDX-License-Identifier: MIT
// The exit codes of a command-line run, from how its job ended; the
// Commandline Help lists them. 0 is a job done, -1 a failed job or a command
// line that starts none (no job named, an image file refused by its name or
// because it cannot be opened).
#pragma once

#include <string>
#include <vector>

#include "JobOutcome.h"

namespace dw {

constexpr int kExitDone = 0;
constexpr int kExitDoneWithLosses = 3;  // an emergency read saved unreadable sectors as zeros
constexpr int kExitRefused = 4;         // refused, or a question answered No: nothing was changed
constexpr int kExitCancelled = 130;     // cancelled by the user (the Linux program's Ctrl-C code)
constexpr int kExitFailed = -1;

int ExitCodeFor(JobOutcome outcome);

// The help's lines: each code, two tabs, what it means (a column nearer than
// the switches', so the longest meaning fits on its line).
const std::vector<std::string>& ExitCodeHelpLines();

}  // namespace dw
