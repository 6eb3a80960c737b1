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

HttpOutcome HttpGet(const ServerAddress& server, const char* path, std::string* body) {
  body->clear();
  const WinInetApi& api = BindWinInet();
  if (!api.CanGet()) return HttpOutcome::SendFailed;
  const DWORD_PTR context = 1;
  CInternetHandle session(api, api.InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session) return HttpOutcome::SendFailed;
  CInternetHandle connection(api, api.InternetConnectA(session.Get(), server.host.c_str(), server.port, nullptr,
                                                       nullptr, INTERNET_SERVICE_HTTP, 0, context));
  if (!connection) return HttpOutcome::SendFailed;
  CInternetHandle request(api, api.HttpOpenRequestA(connection.Get(), "GET", path, nullptr, nullptr, nullptr,
                                                    INTERNET_FLAG_EXISTING_CONNECT, context));
  if (!request) return HttpOutcome::SendFailed;
  if (!api.HttpSendRequestA(request.Get(), nullptr, 0, nullptr, 0)) return HttpOutcome::SendFailed;
  char buffer[4096];
  for (;;) {
    DWORD read = 0;
    if (!api.InternetReadFile(request.Get(), buffer, sizeof buffer, &read)) return HttpOutcome::ReadFailed;
    if (read == 0) break;
    body->append(buffer, read);
  }
  // A connection that ends early can look like the end of the body: a body
  // shorter than the length the server announced broke off.
  DWORD length = 0, size = sizeof length;
  if (api.HttpQueryInfoA(request.Get(), HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr) &&
      body->size() < length)
    return HttpOutcome::ReadFailed;
  return HttpOutcome::Done;
}

HttpOutcome HttpPost(const ServerAddress& server, const char* path, const std::string& body) {
  const WinInetApi& api = BindWinInet();
  if (!api.CanPost()) return HttpOutcome::SendFailed;
  CInternetHandle session(api, api.InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session) return HttpOutcome::SendFailed;
  CInternetHandle connection(api, api.InternetConnectA(session.Get(), server.host.c_str(), server.port, nullptr,
                                                       nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return HttpOutcome::SendFailed;
  CInternetHandle request(api, api.HttpOpenRequestA(connection.Get(), "POST", path, nullptr, nullptr, nullptr,
                                                    INTERNET_FLAG_NO_CACHE_WRITE, 0));
  if (!request) return HttpOutcome::SendFailed;
  api.HttpAddRequestHeadersA(request.Get(), kFormContentType, static_cast<DWORD>(std::strlen(kFormContentType)),
                             HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
  INTERNET_BUFFERSA buffers = {};
  buffers.dwStructSize = sizeof buffers;
  buffers.dwBufferTotal = static_cast<DWORD>(body.size());
  if (!api.HttpSendRequestExA(request.Get(), &buffers, nullptr, 0, 0)) return HttpOutcome::SendFailed;
  DWORD written = 0;
  if (!api.InternetWriteFile(request.Get(), body.data(), static_cast<DWORD>(body.size()), &written) ||
      written != body.size())
    return HttpOutcome::WriteFailed;
  if (!api.HttpEndRequestA(request.Get(), nullptr, 0, 0)) return HttpOutcome::WriteFailed;
  // The form has arrived only when the server says so: a connection that
  // ended without an answer, or an error status, is no completed transfer.
  DWORD status = 0, size = sizeof status;
  if (!api.HttpQueryInfoA(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
      status < 200 || status > 299)
    return HttpOutcome::WriteFailed;
  return HttpOutcome::Done;
}

}  // namespace dw
