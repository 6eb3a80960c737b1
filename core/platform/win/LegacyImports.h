// SPDX-License-Identifier: MIT
// Kernel32 functions that the static run-time libraries (the POSIX thread
// library behind std::thread and std::mutex, MinGW's C run-time additions)
// import but that Windows 9x or NT 4.0 lack. LegacyImports.cpp defines the
// import pointers those libraries call through, so the programs load on every
// Windows they are for: each pointer reaches the system's function where it
// exists and the fallback below where it does not.
#pragma once

#include <windows.h>

#include <cstdint>

namespace dw::legacy {

// A 64-bit millisecond count built from GetTickCount's 32-bit one: every
// wrap of the 32-bit count since the previous reading adds 2^32. Readings
// must come at least once every 49.7 days (the programs' timed waits do).
struct TickCountState {
  uint32_t high = 0;
  uint32_t last = 0;
};
uint64_t ExtendTickCount(TickCountState& state, uint32_t now);

// The fallbacks, called where the system lacks the function.
ULONGLONG WINAPI TickCount64Fallback();
// No vectored exception handling: no handler is added (NULL, error 120).
PVOID WINAPI AddVectoredExceptionHandlerFallback(ULONG first, PVECTORED_EXCEPTION_HANDLER handler);
ULONG WINAPI RemoveVectoredExceptionHandlerFallback(PVOID handle);
// Enters the critical section and reports it owned.
BOOL WINAPI TryEnterCriticalSectionFallback(LPCRITICAL_SECTION section);
// TRUE with no flags for a handle that names an object (it can be
// duplicated), FALSE with the system's error otherwise.
BOOL WINAPI GetHandleInformationFallback(HANDLE handle, LPDWORD flags);
// One processor, as on every Windows 9x.
BOOL WINAPI GetProcessAffinityMaskFallback(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask);
BOOL WINAPI SetProcessAffinityMaskFallback(HANDLE process, DWORD_PTR mask);
// The ANSI forms with the name converted to the system code page.
HMODULE WINAPI GetModuleHandleWFallback(LPCWSTR name);
HMODULE WINAPI LoadLibraryWFallback(LPCWSTR name);

}  // namespace dw::legacy
