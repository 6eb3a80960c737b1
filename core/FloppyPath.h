// SPDX-License-Identifier: MIT
// Which floppy drive a path or a drive text names: by its first two
// characters, "A:" or "B:" in either case.
#pragma once

#include <string>

namespace dw {

// 'A' for a text that begins with "A:", 'B' for "B:" (either case), else 0.
char FloppyDriveLetter(const std::string& path);
// True when `path` is on a floppy drive.
bool IsFloppyPath(const std::string& path);

}  // namespace dw
