// SPDX-License-Identifier: MIT
// The module that holds libtsk's walk (diskwright-tsk.so, TskWalk.h),
// loaded the first time files are listed: from beside the program (a build
// tree) or from LIBDIR/diskwright under the program's own prefix, wherever
// it is installed. A program that links the walk in itself (the fuzz
// target) uses that one.
#pragma once

#include <string>

#include "TskWalk.h"

namespace dw {

struct TskModule {
  DwTskWalkFatFunction walk = nullptr;  // null when the module cannot be loaded
  DwTskVersionFunction version = nullptr;
  std::string problem;  // why it cannot be loaded
};

const TskModule& LoadTskModule();

}  // namespace dw
