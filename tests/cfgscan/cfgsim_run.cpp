// SPDX-License-Identifier: MIT
// Runs cfgscan.exe in the simulated machine and prints each page it showed.
//   cfgsim_run DESCRIPTION-FILE      (- for standard input)
#include <fstream>
#include <iostream>
#include <iterator>

#include "Cfgscan.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: cfgsim_run DESCRIPTION-FILE\n";
    return 2;
  }
  std::string text;
  if (std::string(argv[1]) == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), {});
  } else {
    std::ifstream in(argv[1]);
    if (!in) {
      std::cerr << "cannot read " << argv[1] << "\n";
      return 2;
    }
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  try {
    cfgtest::Session run = cfgtest::run_cfgscan(text);
    std::cout << cfgtest::describe(run);
    return run.ended ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
}
