// SPDX-License-Identifier: MIT
// Runs the command a parsed command line asks for.
#pragma once

#include "Command.h"

namespace dw {

// The exit status of the command of `line`.
int RunCommand(const LinuxCommandLine& line, CommandContext& context);

}  // namespace dw
