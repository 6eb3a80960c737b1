// SPDX-License-Identifier: MIT
/* Stand-ins for WinINet in the test prefix, built as wininet.dll:
 * with STUB_OFFLINE, InternetGetConnectedState reports no connection; without
 * it the library lacks that function (an old WinINet). No other function
 * opens anything. */
#include <windows.h>

#ifdef STUB_OFFLINE
__declspec(dllexport) BOOL WINAPI InternetGetConnectedState(LPDWORD flags, DWORD reserved) {
  (void)reserved;
  if (flags) *flags = 0;
  return FALSE;
}
#endif

__declspec(dllexport) void* WINAPI InternetOpenA(const char* agent, DWORD access, const char* proxy,
                                                 const char* bypass, DWORD flags) {
  (void)agent;
  (void)access;
  (void)proxy;
  (void)bypass;
  (void)flags;
  SetLastError(ERROR_NOT_SUPPORTED);
  return NULL;
}
