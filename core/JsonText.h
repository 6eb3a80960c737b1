// SPDX-License-Identifier: MIT
// JSON for the machine-readable answers (the Linux program's --info --json,
// the job records of --log and of a batch's session.jsonl on both
// programs): strings escaped so that any file name or description gives
// valid JSON, and one object written field by field.
#pragma once

#include <string>
#include <vector>

namespace dw {

// `text` as a JSON string, quotes included. Quotes, backslashes and control
// characters are escaped; valid UTF-8 passes as it is; any other byte (a
// description in a Windows code page) is taken as Latin-1 and escaped
// (\u00e9), so the result is always valid UTF-8 JSON.
std::string JsonString(const std::string& text);

// `seconds` since the epoch as UTC text in the strftime `format`; a record's
// "time" by default (2026-12-30T18:27:09Z).
std::string UtcText(long long seconds, const char* format = "%Y-%m-%dT%H:%M:%SZ");

// One JSON object on one line, its fields in the order they are added.
class CJsonObject {
 public:
  CJsonObject& String(const char* name, const std::string& value);
  CJsonObject& Number(const char* name, long long value);
  CJsonObject& Decimal(const char* name, double value, int digits);
  CJsonObject& Bool(const char* name, bool value);
  CJsonObject& Null(const char* name);
  CJsonObject& StringOrNull(const char* name, const std::string& value);  // null when empty
  CJsonObject& Strings(const char* name, const std::vector<std::string>& values);
  CJsonObject& Object(const char* name, const CJsonObject& value);
  CJsonObject& Objects(const char* name, const std::vector<CJsonObject>& values);
  std::string Text() const { return "{" + fields_ + "}"; }

 private:
  CJsonObject& Field(const char* name, const std::string& json);
  std::string fields_;
};

}  // namespace dw
