// SPDX-License-Identifier: MIT
// The version of diskwright, shown by the Linux program's --version and
// stored by the Windows program to ask the file-type question once per
// installation. It is the build's version (project() in CMakeLists.txt).
#pragma once

#include "DiskwrightVersion.h"

namespace dw {

constexpr const char* kProgramVersion = DISKWRIGHT_VERSION;

}  // namespace dw
