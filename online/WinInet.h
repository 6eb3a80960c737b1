// SPDX-License-Identifier: MIT
// WinINet, bound at first use: the library is loaded with LoadLibrary and
// every function looked up by name, so diskwright starts and works on a
// system without it; only the online dialogs need it.
#pragma once

#include <windows.h>
#include <wininet.h>

namespace dw {

struct WinInetApi {
  decltype(&::InternetGetConnectedState) InternetGetConnectedState = nullptr;
  decltype(&::InternetOpenA) InternetOpenA = nullptr;
  decltype(&::InternetConnectA) InternetConnectA = nullptr;
  decltype(&::HttpOpenRequestA) HttpOpenRequestA = nullptr;
  decltype(&::HttpSendRequestA) HttpSendRequestA = nullptr;
  decltype(&::HttpAddRequestHeadersA) HttpAddRequestHeadersA = nullptr;
  decltype(&::HttpSendRequestExA) HttpSendRequestExA = nullptr;
  decltype(&::InternetWriteFile) InternetWriteFile = nullptr;
  decltype(&::HttpEndRequestA) HttpEndRequestA = nullptr;
  decltype(&::InternetReadFile) InternetReadFile = nullptr;
  decltype(&::HttpQueryInfoA) HttpQueryInfoA = nullptr;
  decltype(&::InternetCloseHandle) InternetCloseHandle = nullptr;
  // For the time-outs; a request goes without them where it is missing.
  decltype(&::InternetSetOptionA) InternetSetOptionA = nullptr;

  // The functions a GET or a POST needs are all there.
  bool CanGet() const;
  bool CanPost() const;
};

// Loads "WININET.DLL" on the first call and keeps it for the life of the
// process; the same table afterwards. Functions the library lacks stay null;
// without the library every one is null.
const WinInetApi& BindWinInet();

// Closes an internet handle when it goes (null handles are skipped).
class CInternetHandle {
 public:
  CInternetHandle(const WinInetApi& api, HINTERNET handle) : api_(api), handle_(handle) {}
  ~CInternetHandle() {
    if (handle_ && api_.InternetCloseHandle) api_.InternetCloseHandle(handle_);
  }
  CInternetHandle(const CInternetHandle&) = delete;
  CInternetHandle& operator=(const CInternetHandle&) = delete;
  HINTERNET Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  const WinInetApi& api_;
  HINTERNET handle_;
};

}  // namespace dw
