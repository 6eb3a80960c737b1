// Replace-on-success for files the program creates: the new content goes to
// a temporary file in the target's folder, which takes the target's place
// only once it is complete, so a failed or cancelled job leaves any old file
// of that name as it was. Defined once per platform.
#pragma once

#include <cstdio>
#include <string>

namespace dw {

// The length limits of one platform's file names: the longest path and the
// longest name in a folder, in characters, and the characters that end a
// folder part (backslash, slash and colon on Windows, "/" elsewhere).
struct TempNameLimits {
  size_t maxPath;
  size_t maxName;
  const char* separators;
};

// Candidate `n` (0, 1, ...) of process `id` for a temporary file in the folder
// of `target`: "<target>.dw<id>-<n>.tmp" where that fits the limits, else a
// shorter name in the same folder that does.
std::string TempNameBeside(const std::string& target, unsigned long id, int n, const TempNameLimits& limits);

// Creates a new, empty file in the folder of `target` under a name no file
// has yet, open for writing without text translation. nullptr on failure;
// else *tempPath names it.
FILE* CreateFileBeside(const std::string& target, std::string* tempPath);

// Puts the file `temp` in the place of `target`, replacing it if it exists
// (the NT family in one call; Windows 9x deletes the old file, then moves).
// 0, or -1 with `temp` left where it was.
int ReplaceFileWith(const std::string& temp, const std::string& target);

}  // namespace dw
