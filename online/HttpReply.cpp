// SPDX-License-Identifier: MIT
#include "HttpReply.h"

#include <algorithm>
#include <cstdlib>

#include "TextCase.h"

namespace dw {

namespace {

// The end of the head, searched from `from`: the empty line after the last
// header line, CR LF or a bare LF (RFC 1945 lets a client accept both).
// Gives the head's length without its last line's end and where the body starts.
bool FindHeadEnd(const std::string& text, size_t from, size_t* headLength, size_t* bodyStart) {
  for (size_t at = text.find('\n', from); at != std::string::npos; at = text.find('\n', at + 1)) {
    size_t next = at + 1;
    if (next < text.size() && text[next] == '\r') ++next;
    if (next < text.size() && text[next] == '\n') {
      *headLength = at > 0 && text[at - 1] == '\r' ? at - 1 : at;
      *bodyStart = next + 1;
      return true;
    }
  }
  return false;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// "HTTP/1.x NNN reason": NNN, or -1.
int StatusOf(const std::string& line) {
  if (line.compare(0, 5, "HTTP/") != 0) return -1;
  const size_t space = line.find(' ');
  if (space == std::string::npos || space + 4 > line.size()) return -1;
  const std::string digits = line.substr(space + 1, 3);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  if (space + 4 < line.size() && line[space + 4] != ' ' && line[space + 4] != '\r') return -1;
  return std::atoi(digits.c_str());
}

}  // namespace

void CHttpReply::Take(const char* data, size_t size) {
  if (state_ == State::Head) return TakeHead(data, size);
  if (state_ == State::Body) TakeBody(data, size);
}

void CHttpReply::Refuse() {
  state_ = State::Refused;
  head_ = std::string();
  body_ = std::string();
}

void CHttpReply::End() {
  if (state_ == State::Head) return Refuse();
  if (state_ != State::Body) return;
  // A connection that ends early looks like the end of a body without a
  // length: a body shorter than the length announced broke off.
  const bool short_ = announced_ >= 0 && body_.size() < static_cast<unsigned long long>(announced_);
  if (short_) return Refuse();
  state_ = State::Complete;
}

void CHttpReply::TakeHead(const char* data, size_t size) {
  // Only as much as the head may still hold (and its closing empty line): a
  // flood of header lines stops here.
  const size_t before = head_.size();
  const size_t taken = std::min(size, kHeadLimit - before);
  head_.append(data, taken);
  size_t headLength = 0, bodyStart = 0;
  if (!FindHeadEnd(head_, before < 2 ? 0 : before - 2, &headLength, &bodyStart)) {
    if (head_.size() >= kHeadLimit) Refuse();
    return;
  }
  if (headLength > kMaxHeadBytes || ParseHead(head_.substr(0, headLength)) != 0) return Refuse();
  // What came after the head: the start of the body.
  std::string rest = head_.substr(bodyStart);
  rest.append(data + taken, size - taken);
  head_ = std::string();
  state_ = State::Body;
  TakeBody(rest.data(), rest.size());
}

int CHttpReply::ParseHead(const std::string& head) {
  size_t lineEnd = head.find('\n');
  status_ = StatusOf(Trimmed(head.substr(0, lineEnd)));
  if (status_ < 0) return -1;
  while (lineEnd != std::string::npos) {
    const size_t start = lineEnd + 1;
    lineEnd = head.find('\n', start);
    const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = Trimmed(line.substr(0, colon));
    const std::string value = Trimmed(line.substr(colon + 1));
    if (EqualsNoCase(name, "Content-Length")) {
      if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string::npos)
        return -1;
      announced_ = 0;
      for (char digit : value) announced_ = announced_ * 10 + (digit - '0');
    }
    // A coding such as chunked is no HTTP/1.0 reply: its bytes are not the body.
    if (EqualsNoCase(name, "Transfer-Encoding") && !EqualsNoCase(value, "identity")) return -1;
  }
  if (announced_ > static_cast<long long>(maxBodyBytes_)) return -1;
  return 0;
}

void CHttpReply::TakeBody(const char* data, size_t size) {
  size_t wanted = size;
  if (announced_ >= 0) wanted = std::min(size, static_cast<size_t>(announced_) - body_.size());
  if (body_.size() + wanted > maxBodyBytes_) return Refuse();
  body_.append(data, wanted);
  if (announced_ >= 0 && body_.size() == static_cast<unsigned long long>(announced_)) state_ = State::Complete;
}

}  // namespace dw
