// SPDX-License-Identifier: MIT
// The feedback form's request body: URL-form-encoded fields in a fixed
// order, the program's name and version and the Windows version.
#pragma once

#include <cstdint>
#include <string>

namespace dw {

// The five fields the user fills in, each already encoded.
struct FeedbackFields {
  std::string about;
  std::string problem;
  std::string used;
  std::string email;
  std::string comment;
};

// What GetVersionExA reports.
struct WindowsVersion {
  uint32_t platformId = 0;  // 1 = Windows 9x
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  std::string servicePack;
};

// Percent-encodes every byte that could end or split a field ("&", "=",
// "+", "#", "%"), every control character, space and non-ASCII byte, and
// the characters URLs never carry unescaped; letters, digits and the other
// URL punctuation ("@", "$", "/", ":", ...) stay as they are.
std::string EncodeFormValue(const std::string& value);
// The same for the comment, whose CR LF line breaks travel raw.
std::string EncodeComment(const std::string& comment);

// "app_name=Diskwright&app_version=...&comment=...": the fixed fields, the
// program's version and the Windows version encoded like the others, then
// `fields` as they are.
std::string BuildFeedbackBody(const FeedbackFields& fields, const std::string& programVersion,
                              const WindowsVersion& windows);

}  // namespace dw
