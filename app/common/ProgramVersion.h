// The version of diskwright, shown by the Linux program's --version and
// stored by the Windows program to ask the file-type question once per
// installation.
#pragma once

namespace dw {

constexpr const char* kProgramVersion = "1.5.2";

}  // namespace dw
