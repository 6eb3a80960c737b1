// diskwright for Linux: the command line of the Windows program on a terminal.
#include <cstddef>
#include <string>
#include <vector>

#include "Containers.h"
#include "ConsoleFrontEnd.h"

// The diskhatch stub linked in as read-only data (LinkedStub.S).
extern "C" const unsigned char dw_linked_stub[];
extern "C" const unsigned char dw_linked_stub_end[];

int main(int argc, char** argv) {
  dw::SetLinkedStub({dw_linked_stub, static_cast<size_t>(dw_linked_stub_end - dw_linked_stub)});
  std::vector<std::string> args(argv, argv + argc);
  dw::ConsoleFrontEnd frontEnd;
  return frontEnd.Run(args);
}
