// SPDX-License-Identifier: MIT
// How each job command runs: under the cancel signals, with its messages on
// standard error, its record (--log) opened before anything else and kept
// after the job with the status the run ends with.
#pragma once

#include "Command.h"
#include "JobEvents.h"
#include "JobRecord.h"
#include "MessageLines.h"

namespace dw {

// The body of a job command: its exit status; it fills in `recorded`.
using RecordedFunction = int (*)(const LinuxCommandLine& line, CommandContext& context, CMessageLines& messages,
                                 RecordedJob* recorded);

// Runs `run`, a job command of `kind` (Read, Write or Compare).
int RunRecorded(const LinuxCommandLine& line, CommandContext& context, JobKind kind, RecordedFunction run);

}  // namespace dw
