// SPDX-License-Identifier: MIT
// An HTTP/1.0 reply taken in as its bytes arrive, within fixed bounds: the
// head (status line and header lines) at most kMaxHeadBytes, the body at
// most the bound its caller gives. Bytes beyond either bound are never kept.
#pragma once

#include <cstddef>
#include <string>

namespace dw {

class CHttpReply {
 public:
  // A head of a few kilobytes holds any real server's status and headers.
  static constexpr size_t kMaxHeadBytes = 8 * 1024;

  enum class State {
    Head,      // the head has not ended yet
    Body,      // the head is in, the body goes on
    Complete,  // the whole reply is in
    Refused,   // no reply within the bounds: a head or body too large, a
               // malformed head, a body cut short, a transfer coding
  };

  explicit CHttpReply(size_t maxBodyBytes) : maxBodyBytes_(maxBodyBytes) {}

  // The next `size` bytes of the connection.
  void Take(const char* data, size_t size);
  // The server closed the connection.
  void End();

  State GetState() const { return state_; }
  // The head has ended (or the reply is complete): the status is known.
  bool HeadDone() const { return state_ == State::Body || state_ == State::Complete; }
  int Status() const { return status_; }
  bool Success() const { return status_ >= 200 && status_ <= 299; }
  const std::string& Body() const { return body_; }

 private:
  // The head with the empty line that ends it.
  static constexpr size_t kHeadLimit = kMaxHeadBytes + 4;

  void Refuse();
  void TakeHead(const char* data, size_t size);
  int ParseHead(const std::string& head);
  void TakeBody(const char* data, size_t size);

  size_t maxBodyBytes_;
  State state_ = State::Head;
  std::string head_;
  int status_ = 0;
  long long announced_ = -1;  // Content-Length, or -1 when there is none
  std::string body_;
};

}  // namespace dw
