// SPDX-License-Identifier: MIT
// The .img and .imz file types in the shell (HKEY_CLASSES_ROOT): an "open"
// verb that starts diskwright with the image chosen for writing and a
// "write image to floppy disk" verb that starts it with /W. Every write
// ignores its result.
#pragma once

#include <string>

namespace dw {

constexpr const char* kImgProgId = "DiskwrightFile";
constexpr const char* kImzProgId = "DiskwrightCompressedFile";

// The path by which the program was started (element 0 of its arguments).
std::string ProgramPathForShell();

// Writes the icon, both verbs and the extension's link to `progId`.
void RegisterFileType(const char* extension, const char* progId, const char* iconIndex,
                      const std::string& programPath);

// Settings page: `set` registers the type, cleared removes the extension's
// link to its ProgID (the ProgID keys stay).
void RegisterImgType(bool set, const std::string& programPath = ProgramPathForShell());
void RegisterImzType(bool set, const std::string& programPath = ProgramPathForShell());

// After the first-run question: both types, then the verbs of older
// versions ("write image to floppy disk" with blanks) are removed.
void RegisterFileTypesFirstRun(const std::string& programPath = ProgramPathForShell());

// True when the extension's ProgID has an open command that contains the
// program path (case-sensitive).
bool IsTypeRegistered(const char* extension, const std::string& programPath = ProgramPathForShell());

// SHChangeNotify(SHCNE_ASSOCCHANGED): the shell reloads its associations.
void NotifyShellOfAssociations();

}  // namespace dw
