// SPDX-License-Identifier: MIT
// What every command of the Linux program is given: the parsed command
// line, as one const value, and the run's context. Each command is a
// function of this shape in a file of its own (Commands.h); the dispatch
// table (CommandTable.cpp) picks it by the command line's kind.
#pragma once

#include <string>
#include <vector>

#include "ErrorStream.h"
#include "JobEnvironment.h"
#include "LinuxOptions.h"
#include "TransferState.h"

namespace dw {

struct CommandContext {
  const std::vector<std::string>& args;  // the argument vector, as the job record keeps it
  JobEnvironment& environment;           // the drives' devices, the stub's source, the clock
  TransferState& transfer;               // the job's live state, shared with the worker
  CErrorStream& errors;                  // standard error, shared by messages and progress
};

// A command: its exit status.
using CommandFunction = int (*)(const LinuxCommandLine& line, CommandContext& context);

}  // namespace dw
