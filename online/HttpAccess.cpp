// SPDX-License-Identifier: MIT
#include "HttpAccess.h"

#include <cstdlib>
#include <cstring>

#include "Messages.h"
#include "WinApp.h"
#include "WinInet.h"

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

void SetOption(const WinInetApi& api, HINTERNET handle, DWORD option, DWORD value) {
  if (api.InternetSetOptionA) api.InternetSetOptionA(handle, option, &value, sizeof value);
}

// The time-outs, on the session (which its connections and requests take)
// and again on the request itself.
void SetTimeouts(const WinInetApi& api, HINTERNET handle) {
  SetOption(api, handle, INTERNET_OPTION_CONNECT_TIMEOUT, kConnectTimeoutMs);
  SetOption(api, handle, INTERNET_OPTION_SEND_TIMEOUT, kTransferTimeoutMs);
  SetOption(api, handle, INTERNET_OPTION_RECEIVE_TIMEOUT, kTransferTimeoutMs);
}

// The server was reached but gave no answer: none in time (Wine reports
// the receive time-out as an aborted connection), or it dropped the
// connection. Not the "could not be resolved" of a server never reached.
bool ReachedButNoAnswer() {
  const DWORD error = GetLastError();
  return error == ERROR_INTERNET_TIMEOUT || error == ERROR_INTERNET_CONNECTION_ABORTED ||
         error == ERROR_INTERNET_CONNECTION_RESET;
}

bool SuccessStatus(const WinInetApi& api, HINTERNET request) {
  DWORD status = 0, size = sizeof status;
  return api.HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) &&
         status >= 200 && status <= 299;
}

// The announced length, or -1 when there is none.
long long ContentLength(const WinInetApi& api, HINTERNET request) {
  DWORD length = 0, size = sizeof length;
  if (!api.HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr))
    return -1;
  return length;
}

// The body up to its end, kMaxReplyBytes at most, within kReplyDeadlineMs.
HttpOutcome ReadReplyBody(const WinInetApi& api, HINTERNET request, std::string* body) {
  const long long announced = ContentLength(api, request);
  if (announced > static_cast<long long>(kMaxReplyBytes)) return HttpOutcome::ReadFailed;
  const DWORD start = GetTickCount();
  char buffer[4096];
  for (;;) {
    DWORD read = 0;
    if (!api.InternetReadFile(request, buffer, sizeof buffer, &read)) return HttpOutcome::ReadFailed;
    if (read == 0) break;
    if (body->size() + read > kMaxReplyBytes) return HttpOutcome::ReadFailed;
    body->append(buffer, read);
    if (GetTickCount() - start > kReplyDeadlineMs) return HttpOutcome::ReadFailed;
  }
  // A connection that ends early can look like the end of the body: a body
  // shorter than the length the server announced broke off.
  if (announced >= 0 && body->size() < static_cast<unsigned long long>(announced)) return HttpOutcome::ReadFailed;
  return HttpOutcome::Done;
}

}  // namespace

HttpOutcome HttpGet(const ServerAddress& server, const char* path, std::string* body) {
  body->clear();
  const WinInetApi& api = BindWinInet();
  if (!api.CanGet()) return HttpOutcome::SendFailed;
  const DWORD_PTR context = 1;
  CInternetHandle session(api, api.InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session) return HttpOutcome::SendFailed;
  SetTimeouts(api, session.Get());
  CInternetHandle connection(api, api.InternetConnectA(session.Get(), server.host.c_str(), server.port, nullptr,
                                                       nullptr, INTERNET_SERVICE_HTTP, 0, context));
  if (!connection) return HttpOutcome::SendFailed;
  CInternetHandle request(api, api.HttpOpenRequestA(connection.Get(), "GET", path, nullptr, nullptr, nullptr,
                                                    INTERNET_FLAG_EXISTING_CONNECT, context));
  if (!request) return HttpOutcome::SendFailed;
  SetTimeouts(api, request.Get());
  if (!api.HttpSendRequestA(request.Get(), nullptr, 0, nullptr, 0))
    return ReachedButNoAnswer() ? HttpOutcome::ReadFailed : HttpOutcome::SendFailed;
  // An error page is no service file: nothing of it is shown.
  if (!SuccessStatus(api, request.Get())) return HttpOutcome::ReadFailed;
  const HttpOutcome outcome = ReadReplyBody(api, request.Get(), body);
  if (outcome != HttpOutcome::Done) body->clear();
  return outcome;
}

HttpOutcome HttpPost(const ServerAddress& server, const char* path, const std::string& body) {
  const WinInetApi& api = BindWinInet();
  if (!api.CanPost()) return HttpOutcome::SendFailed;
  CInternetHandle session(api, api.InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session) return HttpOutcome::SendFailed;
  SetTimeouts(api, session.Get());
  CInternetHandle connection(api, api.InternetConnectA(session.Get(), server.host.c_str(), server.port, nullptr,
                                                       nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return HttpOutcome::SendFailed;
  CInternetHandle request(api, api.HttpOpenRequestA(connection.Get(), "POST", path, nullptr, nullptr, nullptr,
                                                    INTERNET_FLAG_NO_CACHE_WRITE, 0));
  if (!request) return HttpOutcome::SendFailed;
  SetTimeouts(api, request.Get());
  api.HttpAddRequestHeadersA(request.Get(), kFormContentType, static_cast<DWORD>(std::strlen(kFormContentType)),
                             HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
  INTERNET_BUFFERSA buffers = {};
  buffers.dwStructSize = sizeof buffers;
  buffers.dwBufferTotal = static_cast<DWORD>(body.size());
  if (!api.HttpSendRequestExA(request.Get(), &buffers, nullptr, 0, 0))
    return ReachedButNoAnswer() ? HttpOutcome::WriteFailed : HttpOutcome::SendFailed;
  DWORD written = 0;
  if (!api.InternetWriteFile(request.Get(), body.data(), static_cast<DWORD>(body.size()), &written) ||
      written != body.size())
    return HttpOutcome::WriteFailed;
  if (!api.HttpEndRequestA(request.Get(), nullptr, 0, 0)) return HttpOutcome::WriteFailed;
  // The form has arrived only when the server says so: a connection that
  // ended without an answer, or an error status, is no completed transfer.
  return SuccessStatus(api, request.Get()) ? HttpOutcome::Done : HttpOutcome::WriteFailed;
}

}  // namespace dw
