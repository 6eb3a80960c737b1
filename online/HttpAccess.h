// SPDX-License-Identifier: MIT
// What the three online services share: the availability and connection
// test (WinINet), the vendor's server from the setting their caller names,
// and the GET and POST requests (HTTP/1.0 over Windows Sockets, each within
// one deadline and bounded in what it keeps).
#pragma once

#include <windows.h>
#include <wininet.h>

#include <string>

namespace dw {

constexpr const char* kUserAgent = "Diskwright";
constexpr const char* kUpdatePath = "/software/diskwright/index.txt";
constexpr const char* kCommunicatorPath = "/software/diskwright/communicator.txt";
constexpr const char* kFeedbackPath = "/cgi-bin/sw_feedback/?";
constexpr const char* kFormContentType = "Content-Type: application/x-www-form-urlencoded\r\n";

struct ServerAddress {
  std::string host;
  INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
};

// "host" or "host:port" (port 1 to 65535); an empty value is `defaultHost`.
// A value whose part after the last ":" is no such port is taken whole as
// the host name (and then fails to resolve).
ServerAddress ParseServerAddress(const std::string& value, const std::string& defaultHost);
// The server of every online service: `setting` (the caller's "Server"
// value), or the build's default host (DISKWRIGHT_DEFAULT_SERVER) when it is
// empty.
ServerAddress OnlineServer(const std::string& setting);

// The availability and connection test of every online dialog: 0 when
// WinINet has InternetGetConnectedState and it reports a connection; else
// its information message has been shown and the result is -1.
int CheckOnlineAvailability();

enum class HttpOutcome {
  Done,
  SendFailed,   // no connection could be made (no such host, nobody listening)
  ReadFailed,   // GET: no whole reply: none within the deadline, an error status, a
                // reply that broke off, came shorter than announced, or whose head
                // passed CHttpReply::kMaxHeadBytes or body kMaxReplyBytes
  WriteFailed,  // POST: the body could not be sent, or no success status came in time
};

// The largest reply body a GET takes. The services' files are plain text of a
// few kilobytes (a long version history stays below 20 KB); 64 KB is also
// what a Windows 9x multi-line edit control holds.
constexpr size_t kMaxReplyBytes = 64 * 1024;
// The limits of every request: to connect, and for each wait to send or
// receive (a server that goes silent); and the deadline of the whole request
// from its start to the reply's last byte, which a server that trickles
// cannot stretch.
constexpr DWORD kConnectTimeoutMs = 15000;
constexpr DWORD kTransferTimeoutMs = 15000;
constexpr DWORD kReplyDeadlineMs = 60000;

// GET `path` from `server`: the whole reply body of a 2xx answer, at most
// kMaxReplyBytes, into `body`; empty otherwise.
HttpOutcome HttpGet(const ServerAddress& server, const char* path, std::string* body);
// POST `body` to `path` as a URL-encoded form. Of the reply only the status
// is looked at: the transfer is done when it is 2xx.
HttpOutcome HttpPost(const ServerAddress& server, const char* path, const std::string& body);

}  // namespace dw
