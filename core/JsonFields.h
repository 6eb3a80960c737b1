// SPDX-License-Identifier: MIT
// The top-level fields of one JSON object on one line, as the program's own
// records are written: strings (with their escapes undone), numbers, true,
// false and null as their text; arrays and objects are checked and skipped.
// Enough to read back a job record, not a general JSON library.
#pragma once

#include <map>
#include <string>

namespace dw {

class CJsonFields {
 public:
  // 0, or -1 when `line` is not one well-formed JSON object.
  int Parse(const std::string& line);

  bool Has(const std::string& name) const { return fields_.count(name) != 0; }
  // A string field's text; empty for any other field or none.
  std::string String(const std::string& name) const;
  // A whole-number field's value, or `fallback` for any other field or none.
  long long Number(const std::string& name, long long fallback) const;

 private:
  struct Value {
    bool isString = false;
    std::string text;
  };
  int ParseValue(Value* value);
  int ParseString(std::string* text);
  int SkipNested(char open, char close);
  void SkipSpace();

  std::map<std::string, Value> fields_;
  std::string line_;
  size_t at_ = 0;
};

}  // namespace dw
