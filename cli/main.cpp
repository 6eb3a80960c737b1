// SPDX-License-Identifier: MIT
// diskwright for Linux: the command line of the Windows program on a terminal.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <vector>

#include "Containers.h"
#include "ExitStatus.h"
#include "Program.h"
#include "StandardStreams.h"

// The diskhatch stub linked in as read-only data (LinkedStub.S).
extern "C" const unsigned char dw_linked_stub[];
extern "C" const unsigned char dw_linked_stub_end[];

namespace {

// Standard input, output and error that were closed at start (under cron, a
// daemon, "<&- 2>&-") are opened on /dev/null: otherwise the drive or the
// image would be opened on one of them, and messages written into it.
bool OpenClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened != fd) return false;  // the lowest free descriptor is this one
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!OpenClosedStandardDescriptors()) return dw::EXIT_REFUSED;
  dw::SetLinkedStub({dw_linked_stub, static_cast<size_t>(dw_linked_stub_end - dw_linked_stub)});
  const std::vector<std::string> args(argv, argv + argc);
  dw::JobEnvironment environment;
  dw::TransferState transfer;
  return dw::CloseStandardStreams(dw::RunProgram(args, environment, transfer));
}
