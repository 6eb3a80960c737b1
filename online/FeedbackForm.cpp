// SPDX-License-Identifier: MIT
#include "FeedbackForm.h"

#include <cstring>

#include "Messages.h"

namespace dw {

namespace {

constexpr uint32_t kPlatformWindows9x = 1;

bool KeptAsIs(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return c != 0 && std::strchr("-_.~!$'()*,/:;?@[]", c) != nullptr;
}

void AppendEncoded(std::string* out, unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  if (KeptAsIs(c)) {
    *out += static_cast<char>(c);
    return;
  }
  *out += '%';
  *out += kHex[c >> 4];
  *out += kHex[c & 0x0F];
}

void AppendField(std::string* body, const char* name, const std::string& value) {
  if (!body->empty()) *body += '&';
  *body += name;
  *body += '=';
  *body += value;
}

}  // namespace

std::string EncodeFormValue(const std::string& value) {
  std::string out;
  for (char c : value) AppendEncoded(&out, static_cast<unsigned char>(c));
  return out;
}

std::string EncodeComment(const std::string& comment) {
  std::string out;
  for (std::string::size_type i = 0; i < comment.size(); ++i) {
    if (comment[i] == '\r' && i + 1 < comment.size() && comment[i + 1] == '\n') {
      out += "\r\n";
      ++i;
      continue;
    }
    AppendEncoded(&out, static_cast<unsigned char>(comment[i]));
  }
  return out;
}

std::string BuildFeedbackBody(const FeedbackFields& fields, const std::string& programVersion,
                              const WindowsVersion& windows) {
  const bool is9x = windows.platformId == kPlatformWindows9x;
  const uint32_t build = is9x ? (windows.build & 0xFFFFu) : windows.build;
  std::string body;
  AppendField(&body, "app_name", EncodeFormValue(MessageText(IDS_APP_TITLE)));
  AppendField(&body, "app_version", EncodeFormValue(programVersion));
  AppendField(&body, "ostype", EncodeFormValue(is9x ? "Windows 9x" : "Windows NT"));
  AppendField(&body, "version", std::to_string(windows.major) + "." + std::to_string(windows.minor));
  AppendField(&body, "build", std::to_string(build));
  AppendField(&body, "additional", EncodeFormValue(windows.servicePack));
  AppendField(&body, "about", fields.about);
  AppendField(&body, "problem", fields.problem);
  AppendField(&body, "used", fields.used);
  AppendField(&body, "email", fields.email);
  AppendField(&body, "comment", fields.comment);
  return body;
}

}  // namespace dw
