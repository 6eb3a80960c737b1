// SPDX-License-Identifier: MIT
#include "WinInet.h"

#include <mutex>

namespace dw {

namespace {

template <class Function>
void Bind(HMODULE library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace

bool WinInetApi::CanGet() const {
  return InternetOpenA && InternetConnectA && HttpOpenRequestA && HttpSendRequestA && InternetReadFile &&
         HttpQueryInfoA && InternetCloseHandle;
}

bool WinInetApi::CanPost() const {
  return InternetOpenA && InternetConnectA && HttpOpenRequestA && HttpAddRequestHeadersA && HttpSendRequestExA &&
         InternetWriteFile && HttpEndRequestA && HttpQueryInfoA && InternetCloseHandle;
}

const WinInetApi& BindWinInet() {
  static WinInetApi api;
  static std::once_flag once;
  std::call_once(once, [] {
    HMODULE library = LoadLibraryA("WININET.DLL");
    if (!library) return;
    Bind(library, "InternetGetConnectedState", &api.InternetGetConnectedState);
    Bind(library, "InternetOpenA", &api.InternetOpenA);
    Bind(library, "InternetConnectA", &api.InternetConnectA);
    Bind(library, "HttpOpenRequestA", &api.HttpOpenRequestA);
    Bind(library, "HttpSendRequestA", &api.HttpSendRequestA);
    Bind(library, "HttpAddRequestHeadersA", &api.HttpAddRequestHeadersA);
    Bind(library, "HttpSendRequestExA", &api.HttpSendRequestExA);
    Bind(library, "InternetWriteFile", &api.InternetWriteFile);
    Bind(library, "HttpEndRequestA", &api.HttpEndRequestA);
    Bind(library, "InternetReadFile", &api.InternetReadFile);
    Bind(library, "HttpQueryInfoA", &api.HttpQueryInfoA);
    Bind(library, "InternetCloseHandle", &api.InternetCloseHandle);
    Bind(library, "InternetSetOptionA", &api.InternetSetOptionA);
  });
  return api;
}

}  // namespace dw
