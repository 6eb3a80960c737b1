// SPDX-License-Identifier: MIT
// The dispatch table: each command kind of the option table, and the
// function of its command. A new command is a file of its own and a row here.
#include "CommandTable.h"

#include "Commands.h"
#include "ExitStatus.h"

namespace dw {

namespace {

struct CommandRow {
  LinuxCommandLine::Kind kind;
  CommandFunction run;
};

constexpr CommandRow kCommands[] = {
    {LinuxCommandLine::READ, ReadCommand},
    {LinuxCommandLine::WRITE, WriteCommand},
    {LinuxCommandLine::COMPARE, CompareCommand},
    {LinuxCommandLine::INFO, InfoCommand},
    {LinuxCommandLine::BATCH, BatchCommand},
    {LinuxCommandLine::LIST, ListCommand},
    {LinuxCommandLine::EXTRACT, ExtractCommand},
    {LinuxCommandLine::LIST_DRIVES, ListDrivesCommand},
    {LinuxCommandLine::SHOW_DESCRIPTION, DescribeCommand},
    {LinuxCommandLine::HELP, HelpCommand},
    {LinuxCommandLine::VERSION, VersionCommand},
    {LinuxCommandLine::USAGE_ERROR, UsageErrorCommand},
};

}  // namespace

int RunCommand(const LinuxCommandLine& line, CommandContext& context) {
  for (const CommandRow& row : kCommands)
    if (row.kind == line.kind) return row.run(line, context);
  return EXIT_USAGE;
}

}  // namespace dw
