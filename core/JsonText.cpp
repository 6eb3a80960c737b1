// SPDX-License-Identifier: MIT
#include "JsonText.h"

#include <cstdio>
#include <ctime>

namespace dw {

namespace {

// The length of the valid UTF-8 sequence at `text[i]` (2 to 4 bytes), or 0.
size_t Utf8SequenceLength(const std::string& text, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length = 0;
  unsigned long code = 0;
  // C0 and C1 could start nothing but overlong forms, so beginning at C2 spares the two-byte case
  // a check further down. Leads above F4 would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid; this also keeps the loop below inside
  // the string.
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    code = code << 6 | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are no characters.
  if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))) return 0;
  if (code >= 0xD800 && code <= 0xDFFF) return 0;
  return length;
}

std::string UnicodeEscape(unsigned char c) {
  // The escape is always six characters, which with the terminator fit the eight.
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04x", c);
  return escape;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that bytes from 0x80 up do not turn negative and pass for control characters
    // below.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += UnicodeEscape(c);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (const size_t length = Utf8SequenceLength(text, i)) {
      out.append(text, i, length);
      // The loop's own step adds the last one, so i lands on the byte after the sequence.
      i += length - 1;
    } else {
      // One byte is escaped and the next is looked at afresh, so a stray byte does not swallow
      // valid text after it.
      out += UnicodeEscape(c);
    }
  }
  return out + "\"";
}

std::string UtcText(long long seconds, const char* format) {
  const time_t when = static_cast<time_t>(seconds);
  struct tm utc;
#ifdef _WIN32
  utc = *std::gmtime(&when);  // the C run-time's result is the thread's own
#else
  gmtime_r(&when, &utc);
#endif
  char text[64];
  // strftime returns 0 when the result does not fit, and the buffer's content is then undefined;
  // the caller gets an empty text instead.
  if (std::strftime(text, sizeof text, format, &utc) == 0) return std::string();
  return text;
}

// The other adders end here. The name is escaped but json goes in as it is, so it must already be
// valid JSON. Names are not checked for repeats.
CJsonObject& CJsonObject::Field(const char* name, const std::string& json) {
  if (!fields_.empty()) fields_ += ", ";
  fields_ += JsonString(name) + ": " + json;
  return *this;
}

CJsonObject& CJsonObject::String(const char* name, const std::string& value) {
  return Field(name, JsonString(value));
}

CJsonObject& CJsonObject::Number(const char* name, long long value) { return Field(name, std::to_string(value)); }

// Rounds to a fixed count of digits and keeps trailing zeros: 2.5 with two digits is written 2.50.
CJsonObject& CJsonObject::Decimal(const char* name, double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return Field(name, text);
}

CJsonObject& CJsonObject::Bool(const char* name, bool value) { return Field(name, value ? "true" : "false"); }

CJsonObject& CJsonObject::Null(const char* name) { return Field(name, "null"); }

CJsonObject& CJsonObject::StringOrNull(const char* name, const std::string& value) {
  return value.empty() ? Null(name) : String(name, value);
}

CJsonObject& CJsonObject::Strings(const char* name, const std::vector<std::string>& values) {
  std::string list = "[";
  // The separator goes before each item but the first, so an empty list gives [].
  for (size_t i = 0; i < values.size(); ++i) list += (i ? ", " : "") + JsonString(values[i]);
  return Field(name, list + "]");
}

// Takes the object's text as it stands now; fields added to value later do not show up here.
CJsonObject& CJsonObject::Object(const char* name, const CJsonObject& value) { return Field(name, value.Text()); }

CJsonObject& CJsonObject::Objects(const char* name, const std::vector<CJsonObject>& values) {
  std::string list = "[";
  for (size_t i = 0; i < values.size(); ++i) list += (i ? ", " : "") + values[i].Text();
  return Field(name, list + "]");
}

}  // namespace dw
