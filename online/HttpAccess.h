// What the three online services share: the availability and connection
// test, the vendor's server from the setting their caller names, and the GET
// and POST requests through WinINet.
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
  SendFailed,   // the request could not be made or sent
  ReadFailed,   // GET: the reply broke off while it was read (or came shorter than announced)
  WriteFailed,  // POST: the body could not be sent, or no success status came back
};

// GET `path` from `server`; the whole reply body (whatever its HTTP status)
// into `body`.
HttpOutcome HttpGet(const ServerAddress& server, const char* path, std::string* body);
// POST `body` to `path` as a URL-encoded form. Of the reply only the status
// is looked at: the transfer is done when it is 2xx.
HttpOutcome HttpPost(const ServerAddress& server, const char* path, const std::string& body);

}  // namespace dw
