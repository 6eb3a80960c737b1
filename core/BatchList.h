// SPDX-License-Identifier: MIT
// The list of a batch: one disk a line, an ID (the image's file name without
// its extension), a tab and the description its image's trailer keeps.
// Blank lines, a line holding only "-" and lines whose first non-blank
// character is "#" say nothing. Every line that cannot be taken is named
// with its number, so that a list is fixed once, before any disk is read.
#pragma once

#include <string>
#include <vector>

namespace dw {

struct BatchDisk {
  std::string id;
  std::string description;
  int line = 0;  // its line in the list, from 1
};

class CBatchList {
 public:
  // Parses the list's text; `name` is how the errors name the list. 0, or
  // -1 with Errors() holding one "NAME:LINE: reason" a line.
  int Parse(const std::string& text, const std::string& name);

  const std::vector<BatchDisk>& Disks() const { return disks_; }
  const std::vector<std::string>& Errors() const { return errors_; }

  // Why `id` cannot name an image file, or empty when it can: letters,
  // digits and "._+-", not beginning with "." or "-", at most kMaxIdLength
  // characters.
  static std::string IdProblem(const std::string& id);

  static constexpr size_t kMaxIdLength = 64;

 private:
  void ParseLine(const std::string& line, int number, const std::string& name);

  std::vector<BatchDisk> disks_;
  std::vector<std::string> errors_;
};

}  // namespace dw
