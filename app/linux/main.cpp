// diskwright for Linux: the command line of the Windows program on a terminal.
#include <string>
#include <vector>

#include "ConsoleFrontEnd.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  dw::ConsoleFrontEnd frontEnd;
  return frontEnd.Run(args);
}
