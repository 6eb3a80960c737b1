// SPDX-License-Identifier: MIT
#include "Program.h"

#include "Command.h"
#include "CommandTable.h"
#include "ErrorStream.h"
#include "LinuxOptions.h"

namespace dw {

int RunProgram(const std::vector<std::string>& args, JobEnvironment& environment, TransferState& transfer) {
  const LinuxCommandLine line = ParseLinuxCommandLine(args);
  // One error stream serves the whole run: the context hands it on, so messages and the progress
  // line share its lock. It must outlive RunCommand.
  CErrorStream errors;
  CommandContext context{args, environment, transfer, errors};
  return RunCommand(line, context);
}

}  // namespace dw
