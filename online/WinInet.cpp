// SPDX-License-Identifier: MIT
#include "WinInet.h"

#include <mutex>

namespace dw {

const WinInetApi& BindWinInet() {
  static WinInetApi api;
  static std::once_flag once;
  std::call_once(once, [] {
    HMODULE library = LoadLibraryA("WININET.DLL");
    if (!library) return;
    api.InternetGetConnectedState = reinterpret_cast<decltype(api.InternetGetConnectedState)>(
        reinterpret_cast<void*>(GetProcAddress(library, "InternetGetConnectedState")));
  });
  return api;
}

}  // namespace dw
