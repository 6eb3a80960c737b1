// SPDX-License-Identifier: MIT
#include "OnlineReplies.h"

#include "TextCase.h"

namespace dw {

namespace {

constexpr const char* kVersionMarker = "$VERSION";
constexpr const char* kLineBreak = "\r\n";

void AppendLine(std::string* text, const std::string& line) {
  if (!text->empty()) *text += kLineBreak;
  *text += line;
}

}  // namespace

std::vector<std::string> SplitReplyLines(const std::string& body) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < body.size()) {
    std::string::size_type end = body.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(body.substr(start));
      break;
    }
    std::string::size_type textEnd = end;
    if (textEnd > start && body[textEnd - 1] == '\r') --textEnd;
    lines.push_back(body.substr(start, textEnd - start));
    start = end + 1;
  }
  return lines;
}

UpdateInfo ParseUpdateReply(const std::vector<std::string>& lines) {
  UpdateInfo info;
  if (lines.empty()) return info;
  info.downloadAddress = lines[0];
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i] == kVersionMarker) {
      if (i + 1 == lines.size()) break;  // a marker with no line after it
      ++i;
      if (info.history.empty()) info.newestVersion = lines[i];
    }
    AppendLine(&info.history, lines[i]);
  }
  return info;
}

CommunicatorInfo ParseCommunicatorReply(const std::vector<std::string>& lines) {
  CommunicatorInfo info;
  if (lines.size() > 0) info.linkText = lines[0];
  if (lines.size() > 1) info.linkAddress = lines[1];
  for (std::size_t i = 2; i < lines.size(); ++i) {
    if (i > 2) info.message += kLineBreak;
    info.message += lines[i];
  }
  return info;
}

std::string BoundedEditText(const std::string& text) {
  std::string bounded;
  bounded.reserve(text.size());
  size_t lineLength = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, kLineBreak) == 0) {
      bounded += kLineBreak;
      ++i;
      lineLength = 0;
      continue;
    }
    if (lineLength == kMaxEditLine) {
      bounded += kLineBreak;
      lineLength = 0;
    }
    bounded += text[i];
    ++lineLength;
  }
  return bounded;
}

std::string BoundedLineText(const std::string& text) { return text.substr(0, kMaxLineText); }

bool IsWebAddress(const std::string& address) {
  return StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://");
}

}  // namespace dw
