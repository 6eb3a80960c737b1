// The few services the portable core needs from the system it runs on.
// Defined once per platform (platform/PlatformLinux.cpp, platform/PlatformWin.cpp).
#pragma once

#include <string>

namespace dw {

// True when the file exists and has the read-only attribute (Windows), or
// lacks its owner's write permission or cannot be written by this user
// (Linux; the mode decides for root too).
bool FileIsReadOnly(const std::string& path);

// True when something already has the name a read job is to create: a
// file that opens for reading (Windows); anything at all, even one this user
// cannot read or a link to nothing (Linux).
bool NameIsTaken(const std::string& path);

// Path of the running program's own executable file (the source of the
// self-extracting stub).
std::string OwnProgramPath();

// Wall-clock time in whole seconds.
long long WallClockSeconds();

}  // namespace dw
