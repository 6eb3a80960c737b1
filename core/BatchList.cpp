// SPDX-License-Identifier: MIT
#include "BatchList.h"

#include "DescriptionTrailer.h"
#include "TextCase.h"

namespace dw {

namespace {

// Turns the text of a list into the disks of a batch, gathering the problems of all lines instead
// of stopping at the first. Parse splits the text into numbered lines and hands each to ParseLine,
// which passes over those that say nothing, splits the rest at the tab and has IdProblem judge the
// ID. A line then adds to disks_ or to errors_, both emptied at the start of a parse. After a
// failed parse disks_ may still hold the good lines, so the result decides whether they count.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IdCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '+' || c == '-';
}

}  // namespace

std::string CBatchList::IdProblem(const std::string& id) {
  if (id.empty()) return "no ID before the tab";
  if (id.size() > kMaxIdLength) return "the ID is longer than " + std::to_string(kMaxIdLength) + " characters";
  // A leading "." hides a file on Unix, and many commands take a leading "-" for an option.
  if (id[0] == '.' || id[0] == '-') return "the ID '" + id + "' begins with '" + id.substr(0, 1) + "'";
  for (char c : id) {
    if (c == ' ') return "the ID '" + id + "' holds a space (the ID and the description are separated by a tab)";
    if (!IdCharacter(c))
      return "the ID '" + id + "' holds a character no file name may safely hold (letters, digits and ._+- only)";
  }
  return std::string();
}

int CBatchList::Parse(const std::string& text, const std::string& name) {
  disks_.clear();
  errors_.clear();
  size_t start = 0;
  // A list saved by a Windows editor may begin with a byte-order mark.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  int number = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines that say nothing are counted too, so the numbers match those an editor shows.
    ParseLine(line, ++number, name);
    start = end + 1;
  }
  if (disks_.empty() && errors_.empty()) errors_.push_back(name + ": no disk listed");
  return errors_.empty() ? 0 : -1;
}

void CBatchList::ParseLine(const std::string& line, int number, const std::string& name) {
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] == '#') return;
  // Only a "-" alone is passed over; "-x" goes on and is refused by IdProblem.
  if (line.find_first_not_of(" \t", first + 1) == std::string::npos && line[first] == '-') return;
  const std::string where = name + ":" + std::to_string(number) + ": ";
  // Without a tab the whole line is the ID and the description is empty. "D1 \tBoot disk" gives
  // "D1" and "Boot disk"; blanks before the ID are kept, so " D1" is refused for its space.
  const size_t tab = line.find('\t');
  std::string id = line.substr(0, tab);
  while (!id.empty() && IsBlank(id.back())) id.pop_back();
  const std::string description = tab == std::string::npos ? std::string() : line.substr(tab + 1);
  const std::string problem = IdProblem(id);
  if (!problem.empty()) {
    errors_.push_back(where + problem);
    return;
  }
  if (description.size() > static_cast<size_t>(kMaxDescriptionBytes)) {
    errors_.push_back(where + "the description is longer than " + std::to_string(kMaxDescriptionBytes) +
                      " bytes, more than an image's trailer keeps");
    return;
  }
  // Two IDs that differ only in case are one file on FAT and NTFS.
  for (const BatchDisk& disk : disks_) {
    if (!EqualsNoCase(disk.id, id.c_str())) continue;
    errors_.push_back(where + "the ID '" + id + "' is already on line " + std::to_string(disk.line));
    return;
  }
  disks_.push_back(BatchDisk{id, description, number});
}

}  // namespace dw
