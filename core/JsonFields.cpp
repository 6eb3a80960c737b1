// SPDX-License-Identifier: MIT
#include "JsonFields.h"

#include <cstdlib>

namespace dw {

namespace {

// Reads one JSON object in a single pass from left to right, without going back. Parse copies the
// line and drives the work; its helpers share the position at_, each taking over where the last
// one stopped, and -1 from one of them ends the parse. String and Number then look up what was
// stored, so a caller checks Parse's result first: fields read before an error stay in the map.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code comes from four hex digits, so it is at most 0xFFFF and three bytes are enough. 0xE9
// takes the middle branch and becomes the bytes C3 A9.
void AppendUtf8(unsigned code, std::string* text) {
  if (code < 0x80) {
    *text += static_cast<char>(code);
  } else if (code < 0x800) {
    *text += static_cast<char>(0xC0 | (code >> 6));
    *text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *text += static_cast<char>(0xE0 | (code >> 12));
    *text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

void CJsonFields::SkipSpace() {
  while (at_ < line_.size() && (line_[at_] == ' ' || line_[at_] == '\t' || line_[at_] == '\r' || line_[at_] == '\n'))
    ++at_;
}

// Starts on the opening quote and leaves at_ just past the closing one. It appends to text, so the
// caller passes an empty string.
int CJsonFields::ParseString(std::string* text) {
  if (at_ >= line_.size() || line_[at_] != '"') return -1;
  ++at_;
  while (at_ < line_.size()) {
    const char c = line_[at_++];
    if (c == '"') return 0;
    // JSON wants control characters escaped; a raw one, a line break for instance, makes the line
    // malformed.
    if (static_cast<unsigned char>(c) < 0x20) return -1;
    if (c != '\\') {
      *text += c;
      continue;
    }
    if (at_ >= line_.size()) return -1;
    const char e = line_[at_++];
    switch (e) {
      case '"': case '\\': case '/': *text += e; break;
      case 'b': *text += '\b'; break;
      case 'f': *text += '\f'; break;
      case 'n': *text += '\n'; break;
      case 'r': *text += '\r'; break;
      case 't': *text += '\t'; break;
      case 'u': {
        // All four digits must be there before the loop reads them, as it does not check the end
        // itself.
        if (at_ + 4 > line_.size()) return -1;
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
          const int digit = HexValue(line_[at_++]);
          if (digit < 0) return -1;
          code = code * 16 + static_cast<unsigned>(digit);
        }
        AppendUtf8(code, text);
        break;
      }
      default: return -1;
    }
  }
  return -1;
}

// Skips an array or object, strings inside it included.
int CJsonFields::SkipNested(char open, char close) {
  // Starts on the opening bracket, which brings depth to 1. For [[1], "]"] it goes 1, 2, 1, then
  // the string is passed over whole and the last bracket brings it to 0.
  int depth = 0;
  while (at_ < line_.size()) {
    const char c = line_[at_];
    if (c == '"') {
      std::string ignored;
      // Reading strings properly keeps a bracket or an escaped quote inside one from being
      // counted.
      if (ParseString(&ignored) != 0) return -1;
      continue;
    }
    ++at_;
    if (c == open) ++depth;
    if (c == close && --depth == 0) return 0;
  }
  return -1;
}

int CJsonFields::ParseValue(Value* value) {
  SkipSpace();
  if (at_ >= line_.size()) return -1;
  const char c = line_[at_];
  if (c == '"') {
    value->isString = true;
    return ParseString(&value->text);
  }
  if (c == '[') return SkipNested('[', ']');
  if (c == '{') return SkipNested('{', '}');
  // The bare word ends before its comma, brace or space, which stays unread for Parse to judge.
  const size_t start = at_;
  while (at_ < line_.size() && line_[at_] != ',' && line_[at_] != '}' && line_[at_] != ' ') ++at_;
  value->text = line_.substr(start, at_ - start);
  if (value->text == "true" || value->text == "false" || value->text == "null") return 0;
  if (value->text.empty()) return -1;
  char* end = nullptr;
  // strtod is used as a check and its value dropped: 12x stops at the x and fails. The text is
  // kept as written, for Number to convert.
  std::strtod(value->text.c_str(), &end);
  return *end == '\0' ? 0 : -1;
}

int CJsonFields::Parse(const std::string& line) {
  fields_.clear();
  line_ = line;
  at_ = 0;
  SkipSpace();
  if (at_ >= line_.size() || line_[at_++] != '{') return -1;
  SkipSpace();
  if (at_ < line_.size() && line_[at_] == '}') {
    ++at_;
  } else {
    for (;;) {
      SkipSpace();
      std::string name;
      // A name is required after a comma too, so {"a":1,} fails here on the brace.
      if (ParseString(&name) != 0) return -1;
      SkipSpace();
      if (at_ >= line_.size() || line_[at_++] != ':') return -1;
      Value value;
      if (ParseValue(&value) != 0) return -1;
      // A name that comes twice keeps its last value.
      fields_[name] = value;
      SkipSpace();
      if (at_ >= line_.size()) return -1;
      const char c = line_[at_++];
      if (c == '}') break;
      if (c != ',') return -1;
    }
  }
  SkipSpace();
  // Anything but white space after the closing brace makes the line malformed.
  return at_ == line_.size() ? 0 : -1;
}

std::string CJsonFields::String(const std::string& name) const {
  const auto found = fields_.find(name);
  return found != fields_.end() && found->second.isString ? found->second.text : std::string();
}

long long CJsonFields::Number(const std::string& name, long long fallback) const {
  const auto found = fields_.find(name);
  if (found == fields_.end() || found->second.isString) return fallback;
  char* end = nullptr;
  const long long n = std::strtoll(found->second.text.c_str(), &end, 10);
  // Text that strtoll cannot use to its end gives the fallback: 1.5 stops at the point, true at
  // its first letter.
  return *end == '\0' ? n : fallback;
}

}  // namespace dw
