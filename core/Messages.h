// SPDX-License-Identifier: MIT
// Message IDs and texts of diskwright's string table, and the one formatter
// that fills the "%s" and "%d" fields of both programs' messages (diskhatch's
// own table is stub/DiskhatchMessages.def).
#pragma once

#include <initializer_list>
#include <string>

namespace dw {

enum DiskwrightMessage : int {
#define MESSAGE(name, id, text) name = id,
#define LINUX_MESSAGE(name, id, text) name = id,
#include "DiskwrightMessages.def"
#undef LINUX_MESSAGE
#undef MESSAGE
};

struct MessageEntry {
  int id;
  const char* text;
};

// The whole table of this build (without the Linux program's own texts in
// a Windows build), for generators and checks.
const MessageEntry* DiskwrightMessageTable(int* count);

// Text of a diskwright string; nullptr when the ID has none.
const char* MessageText(int id);

// One argument of a formatted message: a string for "%s", a number for "%d".
class MessageArg {
 public:
  MessageArg(const std::string& s) : text_(s), isNumber_(false) {}
  MessageArg(const char* s) : text_(s ? s : ""), isNumber_(false) {}
  MessageArg(long n) : number_(n), isNumber_(true) {}
  MessageArg(int n) : number_(n), isNumber_(true) {}
  MessageArg(unsigned n) : number_(static_cast<long>(static_cast<int>(n))), isNumber_(true) {}

  const std::string& Text() const { return text_; }
  long Number() const { return number_; }
  bool IsNumber() const { return isNumber_; }

 private:
  std::string text_;
  long number_ = 0;
  bool isNumber_;
};

// Fills "%s" and "%d" of `format` in order from `args` ("%%" is one "%").
// Arguments never act as formats, so user text cannot change the output's
// shape; a missing argument leaves its field empty.
std::string FormatText(const char* format, std::initializer_list<MessageArg> args = {});
// The same with the diskwright string `id`.
std::string FormatMessageId(int id, std::initializer_list<MessageArg> args = {});

}  // namespace dw
