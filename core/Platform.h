// SPDX-License-Identifier: MIT
// The few services the portable core needs from the system it runs on.
// Defined once per platform (platform/PlatformLinux.cpp, platform/PlatformWin.cpp).
#pragma once

#include <cstddef>
#include <cstdio>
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
// self-extracting stub), as it was when first asked for.
std::string OwnProgramPath();

// A read-only stdio stream over `size` bytes of memory that stay valid while
// it is open; nullptr when none can be made. Windows has none: its programs
// carry the stub in their file, never in memory.
std::FILE* OpenMemoryStream(const unsigned char* data, size_t size);

// Wall-clock time in whole seconds.
long long WallClockSeconds();

// Lowers the calling thread's scheduling priority below the program's other
// threads, for work that can wait (compressing an image): the threads that
// keep a drive busy then never wait for the processor.
void LowerThreadPriority();

}  // namespace dw
