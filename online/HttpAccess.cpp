// SPDX-License-Identifier: MIT
#include "HttpAccess.h"

#include <cstdlib>
#include <cstring>

#include "HttpReply.h"
#include "Messages.h"
#include "WinApp.h"
#include "WinInet.h"
#include "Winsock.h"

namespace dw {

ServerAddress ParseServerAddress(const std::string& value, const std::string& defaultHost) {
  ServerAddress server;
  server.host = value.empty() ? defaultHost : value;
  std::string::size_type colon = server.host.rfind(':');
  if (colon == std::string::npos) return server;
  std::string digits = server.host.substr(colon + 1);
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
    return server;
  unsigned long port = std::strtoul(digits.c_str(), nullptr, 10);
  if (port < 1 || port > 65535 || colon == 0) return server;
  server.port = static_cast<INTERNET_PORT>(port);
  server.host.erase(colon);
  return server;
}

ServerAddress OnlineServer(const std::string& setting) { return ParseServerAddress(setting, DISKWRIGHT_DEFAULT_SERVER); }

int CheckOnlineAvailability() {
  const WinInetApi& api = BindWinInet();
  if (!api.InternetGetConnectedState) {
    AfxMessageBox(IDS_NEED_NEWER_BROWSER, MB_OK | MB_ICONINFORMATION);
    return -1;
  }
  DWORD flags = 0;
  if (!api.InternetGetConnectedState(&flags, 0)) {
    AfxMessageBox(IDS_NOT_CONNECTED, MB_OK | MB_ICONINFORMATION);
    return -1;
  }
  return 0;
}

namespace {

// The time left until one deadline, from GetTickCount (which wraps every
// 49.7 days: differences of it are still right).
class CDeadline {
 public:
  explicit CDeadline(DWORD totalMs) : start_(GetTickCount()), totalMs_(totalMs) {}
  // The time left, at most `capMs`; 0 once the deadline has passed.
  DWORD LeftMs(DWORD capMs) const {
    const DWORD spent = GetTickCount() - start_;
    const DWORD left = spent >= totalMs_ ? 0 : totalMs_ - spent;
    return left < capMs ? left : capMs;
  }

 private:
  DWORD start_;
  DWORD totalMs_;
};

// Waits until `socket` may be read (or written, with `write`), at most
// `waitMs`: false on a time-out or an error. A failed connect shows in the
// exception set.
bool WaitFor(const WinsockApi& api, SOCKET socket, bool write, DWORD waitMs) {
  if (waitMs == 0) return false;
  fd_set ready = {}, failed = {};
  ready.fd_count = failed.fd_count = 1;
  ready.fd_array[0] = failed.fd_array[0] = socket;
  timeval wait = {static_cast<long>(waitMs / 1000), static_cast<long>(waitMs % 1000 * 1000)};
  const int n = api.select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &wait);
  return n > 0 && ready.fd_count == 1 && failed.fd_count == 0;
}

// The IPv4 address of `host` (a dotted address or a name), in network order.
int Resolve(const WinsockApi& api, const std::string& host, unsigned long* address) {
  *address = api.inet_addr(host.c_str());
  if (*address != INADDR_NONE) return 0;
  const hostent* entry = api.gethostbyname(host.c_str());
  if (!entry || entry->h_addrtype != AF_INET || entry->h_length != 4 || !entry->h_addr_list[0]) return -1;
  std::memcpy(address, entry->h_addr_list[0], 4);
  return 0;
}

// A connected, non-blocking socket to `server`, or INVALID_SOCKET.
SOCKET Connect(const WinsockApi& api, const ServerAddress& server, const CDeadline& deadline) {
  unsigned long address = 0;
  if (Resolve(api, server.host, &address) != 0) return INVALID_SOCKET;
  SOCKET s = api.socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return s;
  unsigned long nonBlocking = 1;
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = api.htons(server.port);
  to.sin_addr.s_addr = address;
  int error = 0, size = sizeof error;
  if (api.ioctlsocket(s, FIONBIO, &nonBlocking) == 0 &&
      (api.connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 || api.WSAGetLastError() == WSAEWOULDBLOCK) &&
      WaitFor(api, s, true, deadline.LeftMs(kConnectTimeoutMs)) &&
      api.getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0 && error == 0)
    return s;
  api.closesocket(s);
  return INVALID_SOCKET;
}

int SendAll(const WinsockApi& api, SOCKET s, const std::string& bytes, const CDeadline& deadline) {
  for (size_t sent = 0; sent < bytes.size();) {
    if (!WaitFor(api, s, true, deadline.LeftMs(kTransferTimeoutMs))) return -1;
    const int n = api.send(s, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
    if (n <= 0) return -1;
    sent += static_cast<size_t>(n);
  }
  return 0;
}

// Takes the reply until it is complete (with `headOnly`, until its head is
// in), refused, or a wait passes its limit: the server silent for
// kTransferTimeoutMs, or the deadline reached however the bytes trickle.
void Receive(const WinsockApi& api, SOCKET s, bool headOnly, const CDeadline& deadline, CHttpReply* reply) {
  char buffer[4096];
  while (reply->GetState() == CHttpReply::State::Head || (reply->GetState() == CHttpReply::State::Body && !headOnly)) {
    if (!WaitFor(api, s, false, deadline.LeftMs(kTransferTimeoutMs))) return;
    const int n = api.recv(s, buffer, sizeof buffer, 0);
    if (n < 0) return;  // reset: what came is no whole reply
    if (n == 0) return reply->End();
    reply->Take(buffer, static_cast<size_t>(n));
  }
}

// One request under one deadline: SendFailed when no connection was made
// (no such host, nobody listening), else `failed` unless a whole reply came.
HttpOutcome Exchange(const ServerAddress& server, const std::string& request, bool headOnly, HttpOutcome failed,
                     CHttpReply* reply) {
  const WinsockApi& api = BindWinsock();
  if (!api.started) return HttpOutcome::SendFailed;
  const CDeadline deadline(kReplyDeadlineMs);
  CSocketHandle s(api, Connect(api, server, deadline));
  if (!s) return HttpOutcome::SendFailed;
  if (SendAll(api, s.Get(), request, deadline) != 0) return failed;
  Receive(api, s.Get(), headOnly, deadline, reply);
  const bool whole = reply->GetState() == CHttpReply::State::Complete || (headOnly && reply->HeadDone());
  return whole && reply->Success() ? HttpOutcome::Done : failed;
}

// The request's head: HTTP/1.0, so the reply comes without a transfer
// coding and ends with the connection.
std::string RequestHead(const char* method, const ServerAddress& server, const char* path) {
  std::string head = std::string(method) + " " + path + " HTTP/1.0\r\nHost: " + server.host;
  if (server.port != INTERNET_DEFAULT_HTTP_PORT) head += ":" + std::to_string(server.port);
  head += "\r\nUser-Agent: ";
  head += kUserAgent;
  head += "\r\nConnection: close\r\n";
  return head;
}

}  // namespace

HttpOutcome HttpGet(const ServerAddress& server, const char* path, std::string* body) {
  body->clear();
  CHttpReply reply(kMaxReplyBytes);
  // An error page is no service file: nothing of it is shown.
  const HttpOutcome outcome =
      Exchange(server, RequestHead("GET", server, path) + "\r\n", false, HttpOutcome::ReadFailed, &reply);
  if (outcome == HttpOutcome::Done) *body = reply.Body();
  return outcome;
}

HttpOutcome HttpPost(const ServerAddress& server, const char* path, const std::string& body) {
  std::string request = RequestHead("POST", server, path) + kFormContentType;
  request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  // The form has arrived only when the server says so: a connection that
  // ended without an answer, or an error status, is no completed transfer.
  CHttpReply reply(kMaxReplyBytes);
  return Exchange(server, request, true, HttpOutcome::WriteFailed, &reply);
}

}  // namespace dw
