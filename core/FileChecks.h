// SPDX-License-Identifier: MIT
// What kind of thing a path names, asked before a file is opened for
// reading: opening a pipe would wait for a writer, and a folder or a device
// (such as /dev/zero) is no image.
#pragma once

#include <string>

namespace dw {

enum FileState { FILE_MISSING = -1, FILE_NOT_REGULAR = 0, FILE_REGULAR = 1 };

// FILE_REGULAR for a regular file (after symbolic links), FILE_NOT_REGULAR
// for anything else that exists, FILE_MISSING when nothing has that name.
int RegularFileState(const std::string& path);

}  // namespace dw
