// SPDX-License-Identifier: MIT
#include "Winsock.h"

#include <mutex>

namespace dw {

namespace {

template <class Function>
bool Bind(HMODULE library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return *function != nullptr;
}

bool BindAll(HMODULE library, WinsockApi* api) {
  return Bind(library, "WSAStartup", &api->WSAStartup) && Bind(library, "WSAGetLastError", &api->WSAGetLastError) &&
         Bind(library, "gethostbyname", &api->gethostbyname) && Bind(library, "inet_addr", &api->inet_addr) &&
         Bind(library, "htons", &api->htons) && Bind(library, "socket", &api->socket) &&
         Bind(library, "ioctlsocket", &api->ioctlsocket) && Bind(library, "connect", &api->connect) &&
         Bind(library, "getsockopt", &api->getsockopt) && Bind(library, "select", &api->select) &&
         Bind(library, "send", &api->send) && Bind(library, "recv", &api->recv) &&
         Bind(library, "closesocket", &api->closesocket);
}

}  // namespace

const WinsockApi& BindWinsock() {
  static WinsockApi api;
  static std::once_flag once;
  std::call_once(once, [] {
    HMODULE library = LoadLibraryA("WSOCK32.DLL");
    if (!library || !BindAll(library, &api)) return;
    WSADATA data;
    api.started = api.WSAStartup(MAKEWORD(1, 1), &data) == 0;
  });
  return api;
}

}  // namespace dw
