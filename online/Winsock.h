// SPDX-License-Identifier: MIT
// Windows Sockets 1.1 (WSOCK32.DLL, on every Windows since 95 and NT 3.51),
// bound at first use like WinINet: the online requests speak HTTP over a
// socket of their own, so that every wait of a request has a limit and no
// reply, head or body, can grow without bound.
#pragma once

#include <windows.h>
#include <winsock.h>

namespace dw {

struct WinsockApi {
  decltype(&::WSAStartup) WSAStartup = nullptr;
  decltype(&::WSAGetLastError) WSAGetLastError = nullptr;
  decltype(&::gethostbyname) gethostbyname = nullptr;
  decltype(&::inet_addr) inet_addr = nullptr;
  decltype(&::htons) htons = nullptr;
  decltype(&::socket) socket = nullptr;
  decltype(&::ioctlsocket) ioctlsocket = nullptr;
  decltype(&::connect) connect = nullptr;
  decltype(&::getsockopt) getsockopt = nullptr;
  decltype(&::select) select = nullptr;
  decltype(&::send) send = nullptr;
  decltype(&::recv) recv = nullptr;
  decltype(&::closesocket) closesocket = nullptr;
  // WSAStartup succeeded: every function above is there and may be called.
  bool started = false;
};

// Loads "WSOCK32.DLL" and starts Windows Sockets on the first call, and keeps
// both for the life of the process; the same table afterwards.
const WinsockApi& BindWinsock();

// Closes a socket when it goes (INVALID_SOCKET is skipped).
class CSocketHandle {
 public:
  CSocketHandle(const WinsockApi& api, SOCKET socket) : api_(api), socket_(socket) {}
  ~CSocketHandle() {
    if (socket_ != INVALID_SOCKET) api_.closesocket(socket_);
  }
  CSocketHandle(const CSocketHandle&) = delete;
  CSocketHandle& operator=(const CSocketHandle&) = delete;
  SOCKET Get() const { return socket_; }
  explicit operator bool() const { return socket_ != INVALID_SOCKET; }

 private:
  const WinsockApi& api_;
  SOCKET socket_;
};

}  // namespace dw
