// SPDX-License-Identifier: MIT
// The main window's checks on a chosen image name, shared by both front ends.
#pragma once

#include <string>

#include "MessageSink.h"

namespace dw {

// ".imz" → compressed 1, ".img" → 0; anything else shows IDS_BAD_WRITE_EXTENSION and returns
// -1 with *compressed unchanged.
int CheckWriteExtension(const std::string& name, int* compressed, MessageSink& sink);
// The same, and ".exe" → compressed 1: the Linux program writes the image of
// a self-extracting file (its user has no Windows to run it on).
int CheckWriteExtensionWithExe(const std::string& name, int* compressed, MessageSink& sink);

// ".imz" or ".exe" → compressed 1, ".img" → 0; anything else shows IDS_BAD_READ_EXTENSION.
int CheckReadExtension(const std::string& name, int* compressed, MessageSink& sink);

// Opens the file for reading and closes it again; shows IDS_OPEN_FAILED when it cannot.
int CheckFileOpens(const std::string& name, MessageSink& sink);

}  // namespace dw
