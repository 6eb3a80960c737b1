// SPDX-License-Identifier: MIT
// What a file's name or path says, compared without regard to case: the
// kind of an image follows from the last four characters of its name, the
// floppy drive a path or a drive text names from its first two ("A:", "B:").
#pragma once

#include <string>

namespace dw {

// True when the last four characters of `name` equal `ext` ignoring case.
bool HasExtension(const std::string& name, const char* ext);
// 'A' for a text that begins with "A:", 'B' for "B:" (either case), else 0.
char FloppyDriveLetter(const std::string& path);
// True when `path` is on a floppy drive.
bool IsFloppyPath(const std::string& path);

}  // namespace dw
