// SPDX-License-Identifier: MIT
#include "Messages.h"

#include <cstdio>

namespace dw {

namespace {

// The entries this program carries: the whole table, or the part of it that a
// smaller program can show (diskhatch's build names a generated subset).
#ifndef DW_MESSAGE_TABLE
#define DW_MESSAGE_TABLE "DiskwrightMessages.def"
#endif

const MessageEntry kDiskwright[] = {
#define MESSAGE(name, id, text) {id, text},
#ifdef _WIN32
#define LINUX_MESSAGE(name, id, text)
#else
#define LINUX_MESSAGE(name, id, text) {id, text},
#endif
#include DW_MESSAGE_TABLE
#undef LINUX_MESSAGE
#undef MESSAGE
};

}  // namespace

const MessageEntry* DiskwrightMessageTable(int* count) {
  *count = static_cast<int>(sizeof kDiskwright / sizeof kDiskwright[0]);
  return kDiskwright;
}

const char* MessageText(int id) {
  for (const MessageEntry& e : kDiskwright)
    if (e.id == id) return e.text;
  return nullptr;
}

std::string FormatText(const char* format, std::initializer_list<MessageArg> args) {
  std::string out;
  if (!format) return out;
  auto next = args.begin();
  for (const char* p = format; *p; ++p) {
    if (*p != '%' || (p[1] != 's' && p[1] != 'd' && p[1] != '%')) {
      out += *p;
      continue;
    }
    ++p;
    if (*p == '%') {
      out += '%';
      continue;
    }
    if (next == args.end()) continue;
    const MessageArg& arg = *next++;
    if (!arg.IsNumber()) {
      out += arg.Text();
      continue;
    }
    char number[24];
    std::snprintf(number, sizeof number, "%ld", arg.Number());
    out += number;
  }
  return out;
}

std::string FormatMessageId(int id, std::initializer_list<MessageArg> args) {
  return FormatText(MessageText(id), args);
}

}  // namespace dw
