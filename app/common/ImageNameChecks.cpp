// SPDX-License-Identifier: MIT
#include "ImageNameChecks.h"

#include <cstdio>

#include "FileChecks.h"
#include "FileNames.h"
#include "Messages.h"

namespace dw {

int CheckWriteExtension(const std::string& name, int* compressed, MessageSink& sink) {
  if (HasExtension(name, ".imz")) {
    *compressed = 1;
    return 0;
  }
  if (HasExtension(name, ".img")) {
    *compressed = 0;
    return 0;
  }
  sink.ShowMessage(IDS_BAD_WRITE_EXTENSION, MessageText(IDS_BAD_WRITE_EXTENSION), MsgIcon::Stop, MsgButtons::Ok);
  return -1;
}

int CheckWriteExtensionWithExe(const std::string& name, int* compressed, MessageSink& sink) {
  if (HasExtension(name, ".exe")) {
    *compressed = 1;
    return 0;
  }
  if (HasExtension(name, ".imz") || HasExtension(name, ".img")) return CheckWriteExtension(name, compressed, sink);
  // The message names every form this check takes.
  sink.ShowMessage(IDS_BAD_IMAGE_EXTENSION, MessageText(IDS_BAD_IMAGE_EXTENSION), MsgIcon::Stop, MsgButtons::Ok);
  return -1;
}

int CheckReadExtension(const std::string& name, int* compressed, MessageSink& sink) {
  if (HasExtension(name, ".imz") || HasExtension(name, ".exe")) {
    *compressed = 1;
    return 0;
  }
  if (HasExtension(name, ".img")) {
    *compressed = 0;
    return 0;
  }
  sink.ShowMessage(IDS_BAD_READ_EXTENSION, MessageText(IDS_BAD_READ_EXTENSION), MsgIcon::Stop, MsgButtons::Ok);
  return -1;
}

int CheckFileOpens(const std::string& name, MessageSink& sink) {
  // Something that is no file (a pipe would block here) is left to the write
  // job, which refuses it with its own message.
  if (RegularFileState(name) == FILE_NOT_REGULAR) return 0;
  FILE* file = std::fopen(name.c_str(), "rb");
  if (file) {
    std::fclose(file);
    return 0;
  }
  sink.ShowMessage(IDS_OPEN_FAILED, FormatMessageId(IDS_OPEN_FAILED, {name}), MsgIcon::Stop, MsgButtons::Ok);
  return -1;
}

}  // namespace dw
