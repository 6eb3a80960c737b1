// SPDX-License-Identifier: MIT
// diskwright on a Linux terminal: the command line of the Windows program,
// one command a run. Message boxes become lines on standard error, the
// progress window a live line; Ctrl-C, SIGTERM and SIGHUP are Cancel. The
// exit status tells a script how the run ended.
#pragma once

#include <string>
#include <vector>

#include "JobEnvironment.h"
#include "TransferState.h"

namespace dw {

// Runs the program for its argument vector (element 0 is the program) on
// the drives of `environment`; `transfer` is the state of its job while it
// runs. Returns the exit status; standard output and error are checked
// after it (CloseStandardStreams).
int RunProgram(const std::vector<std::string>& args, JobEnvironment& environment, TransferState& transfer);

}  // namespace dw
