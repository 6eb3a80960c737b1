// SPDX-License-Identifier: MIT
// Tests on file names: the kind of an image follows from the last four
// characters of its name, compared without regard to case.
#pragma once

#include <string>

namespace dw {

// True when the last four characters of `name` equal `ext` ignoring case.
bool HasExtension(const std::string& name, const char* ext);

}  // namespace dw
