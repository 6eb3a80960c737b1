// SPDX-License-Identifier: MIT
// The commands of the Linux program, one file each; CommandTable.cpp maps
// the command line's kind to them. Only the dispatch table includes this:
// the shared pieces never reach back into a command.
#pragma once

#include "Command.h"

namespace dw {

// TransferCommand.cpp: -r IMAGE, the disk read into an image, and -w IMAGE,
// an image written to the disk (and verified).
int ReadCommand(const LinuxCommandLine& line, CommandContext& context);
int WriteCommand(const LinuxCommandLine& line, CommandContext& context);

// CompareCommand.cpp: --compare IMAGE, the disk compared with an image.
int CompareCommand(const LinuxCommandLine& line, CommandContext& context);

// BatchCommand.cpp: --batch LIST --into DIR, a box of disks read one by one.
int BatchCommand(const LinuxCommandLine& line, CommandContext& context);

// InfoCommand.cpp: --info [--json] IMAGE, what an image holds.
int InfoCommand(const LinuxCommandLine& line, CommandContext& context);

// DescribeCommand.cpp: diskwright IMAGE, the description of an image.
int DescribeCommand(const LinuxCommandLine& line, CommandContext& context);

// ListCommand.cpp: --list IMAGE [--json | --dfxml], the files on the image's
// disk (0 also for a disk without a FAT file system, which is said so).
int ListCommand(const LinuxCommandLine& line, CommandContext& context);

// ExtractCommand.cpp: --extract IMAGE [PATH]... --to DIR [--deleted]
// [--replace], the files of the image's disk copied into DIR: 0 done, 3 done
// with damaged files (zeros where their sectors were lost), 1 some files
// could not be written or were kept, 4 refused before anything was written.
int ExtractCommand(const LinuxCommandLine& line, CommandContext& context);

// ListDrivesCommand.cpp: --list-drives [--json], the floppy drives of the
// machine, one a line (or, with --json, one JSON object with the array
// "drives"); a note on standard error when there is none.
int ListDrivesCommand(const LinuxCommandLine& line, CommandContext& context);

// HelpCommand.cpp: --help, --version, and a command line that is wrong.
int HelpCommand(const LinuxCommandLine& line, CommandContext& context);
int VersionCommand(const LinuxCommandLine& line, CommandContext& context);
int UsageErrorCommand(const LinuxCommandLine& line, CommandContext& context);

}  // namespace dw
