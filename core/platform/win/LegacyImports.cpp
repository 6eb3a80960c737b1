// SPDX-License-Identifier: MIT
// The import pointers of the kernel32 functions that Windows 9x or NT 4.0
// lack, defined here so the static libraries that call them link against
// these in place of kernel32's import table (linked as an object file into
// each program, ahead of the libraries). Each pointer starts at a resolver:
// the first call looks the system's function up, stores it (or the fallback)
// in the pointer and calls it, so later calls go straight to the function.
//
// Windows 9x exports TryEnterCriticalSection, GetModuleHandleW and
// LoadLibraryW as entries that do nothing; on that family the fallbacks are
// taken whatever GetProcAddress finds.
#include "LegacyImports.h"

namespace dw::legacy {
namespace {

bool IsWindows9x() { return (GetVersion() & 0x80000000u) != 0; }

FARPROC SystemFunction(const char* name) { return GetProcAddress(GetModuleHandleA("kernel32.dll"), name); }

// Stores the function a pointer resolves to; a pointer-sized aligned store, so
// threads racing through the resolver all leave the same value.
template <typename Fn>
Fn Resolve(Fn* slot, const char* name, Fn fallback, bool fallbackOn9x = false) {
  Fn fn = fallback;
  if (!(fallbackOn9x && IsWindows9x())) {
    if (FARPROC found = SystemFunction(name)) fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(found));
  }
  __atomic_store_n(slot, fn, __ATOMIC_RELEASE);
  return fn;
}

// A lock for the tick-count state that needs no initialisation: it is taken
// before any constructor may have run.
volatile LONG g_tickLock = 0;
TickCountState g_tickState;

bool ToAnsiName(LPCWSTR name, char (&buffer)[MAX_PATH]) {
  return WideCharToMultiByte(CP_ACP, 0, name, -1, buffer, MAX_PATH, nullptr, nullptr) != 0;
}

}  // namespace

uint64_t ExtendTickCount(TickCountState& state, uint32_t now) {
  if (now < state.last) ++state.high;
  state.last = now;
  return (static_cast<uint64_t>(state.high) << 32) | now;
}

ULONGLONG WINAPI TickCount64Fallback() {
  while (InterlockedExchange(&g_tickLock, 1) != 0) Sleep(0);
  const uint64_t ticks = ExtendTickCount(g_tickState, GetTickCount());
  InterlockedExchange(&g_tickLock, 0);
  return ticks;
}

PVOID WINAPI AddVectoredExceptionHandlerFallback(ULONG, PVECTORED_EXCEPTION_HANDLER) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return nullptr;
}

ULONG WINAPI RemoveVectoredExceptionHandlerFallback(PVOID) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return 0;
}

// The only callers (the thread library's condition variable, behind the C++
// library's guard of function-local statics) retry after FALSE, so a "busy"
// answer that never changes would keep them waiting for good; entering the
// section lets them go on once its owner leaves it. The guard waits and
// signals with its own mutex held, so no signaller holds the section while a
// waiter blocks here.
BOOL WINAPI TryEnterCriticalSectionFallback(LPCRITICAL_SECTION section) {
  EnterCriticalSection(section);
  return TRUE;
}

BOOL WINAPI GetHandleInformationFallback(HANDLE handle, LPDWORD flags) {
  HANDLE copy = nullptr;
  const HANDLE self = GetCurrentProcess();
  if (!DuplicateHandle(self, handle, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) return FALSE;
  CloseHandle(copy);
  if (flags) *flags = 0;
  return TRUE;
}

BOOL WINAPI GetProcessAffinityMaskFallback(HANDLE, PDWORD_PTR processMask, PDWORD_PTR systemMask) {
  if (!processMask || !systemMask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *processMask = 1;
  *systemMask = 1;
  return TRUE;
}

BOOL WINAPI SetProcessAffinityMaskFallback(HANDLE, DWORD_PTR) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}

HMODULE WINAPI GetModuleHandleWFallback(LPCWSTR name) {
  if (!name) return GetModuleHandleA(nullptr);
  char ansi[MAX_PATH];
  return ToAnsiName(name, ansi) ? GetModuleHandleA(ansi) : nullptr;
}

HMODULE WINAPI LoadLibraryWFallback(LPCWSTR name) {
  char ansi[MAX_PATH];
  if (!name || !ToAnsiName(name, ansi)) {
    if (!name) SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadLibraryA(ansi);
}

}  // namespace dw::legacy

// The pointers, under the names the libraries' import references use.
namespace {

using namespace dw::legacy;

using TickCount64Fn = ULONGLONG(WINAPI*)();
using AddVehFn = PVOID(WINAPI*)(ULONG, PVECTORED_EXCEPTION_HANDLER);
using RemoveVehFn = ULONG(WINAPI*)(PVOID);
using TryEnterFn = BOOL(WINAPI*)(LPCRITICAL_SECTION);
using HandleInfoFn = BOOL(WINAPI*)(HANDLE, LPDWORD);
using GetAffinityFn = BOOL(WINAPI*)(HANDLE, PDWORD_PTR, PDWORD_PTR);
using SetAffinityFn = BOOL(WINAPI*)(HANDLE, DWORD_PTR);
using ModuleByNameFn = HMODULE(WINAPI*)(LPCWSTR);

ULONGLONG WINAPI ResolveTickCount64();
PVOID WINAPI ResolveAddVeh(ULONG, PVECTORED_EXCEPTION_HANDLER);
ULONG WINAPI ResolveRemoveVeh(PVOID);
BOOL WINAPI ResolveTryEnter(LPCRITICAL_SECTION);
BOOL WINAPI ResolveHandleInfo(HANDLE, LPDWORD);
BOOL WINAPI ResolveGetAffinity(HANDLE, PDWORD_PTR, PDWORD_PTR);
BOOL WINAPI ResolveSetAffinity(HANDLE, DWORD_PTR);
HMODULE WINAPI ResolveGetModuleHandleW(LPCWSTR);
HMODULE WINAPI ResolveLoadLibraryW(LPCWSTR);

}  // namespace

TickCount64Fn g_impGetTickCount64 __asm__("__imp__GetTickCount64@0") = ResolveTickCount64;
AddVehFn g_impAddVeh __asm__("__imp__AddVectoredExceptionHandler@8") = ResolveAddVeh;
RemoveVehFn g_impRemoveVeh __asm__("__imp__RemoveVectoredExceptionHandler@4") = ResolveRemoveVeh;
TryEnterFn g_impTryEnter __asm__("__imp__TryEnterCriticalSection@4") = ResolveTryEnter;
HandleInfoFn g_impHandleInfo __asm__("__imp__GetHandleInformation@8") = ResolveHandleInfo;
GetAffinityFn g_impGetAffinity __asm__("__imp__GetProcessAffinityMask@12") = ResolveGetAffinity;
SetAffinityFn g_impSetAffinity __asm__("__imp__SetProcessAffinityMask@8") = ResolveSetAffinity;
ModuleByNameFn g_impGetModuleHandleW __asm__("__imp__GetModuleHandleW@4") = ResolveGetModuleHandleW;
ModuleByNameFn g_impLoadLibraryW __asm__("__imp__LoadLibraryW@4") = ResolveLoadLibraryW;

namespace {

ULONGLONG WINAPI ResolveTickCount64() {
  return Resolve(&g_impGetTickCount64, "GetTickCount64", TickCount64Fallback)();
}
PVOID WINAPI ResolveAddVeh(ULONG first, PVECTORED_EXCEPTION_HANDLER handler) {
  return Resolve(&g_impAddVeh, "AddVectoredExceptionHandler", AddVectoredExceptionHandlerFallback)(first, handler);
}
ULONG WINAPI ResolveRemoveVeh(PVOID handle) {
  return Resolve(&g_impRemoveVeh, "RemoveVectoredExceptionHandler", RemoveVectoredExceptionHandlerFallback)(handle);
}
BOOL WINAPI ResolveTryEnter(LPCRITICAL_SECTION section) {
  return Resolve(&g_impTryEnter, "TryEnterCriticalSection", TryEnterCriticalSectionFallback, true)(section);
}
BOOL WINAPI ResolveHandleInfo(HANDLE handle, LPDWORD flags) {
  return Resolve(&g_impHandleInfo, "GetHandleInformation", GetHandleInformationFallback)(handle, flags);
}
BOOL WINAPI ResolveGetAffinity(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask) {
  return Resolve(&g_impGetAffinity, "GetProcessAffinityMask", GetProcessAffinityMaskFallback)(process, processMask,
                                                                                             systemMask);
}
BOOL WINAPI ResolveSetAffinity(HANDLE process, DWORD_PTR mask) {
  return Resolve(&g_impSetAffinity, "SetProcessAffinityMask", SetProcessAffinityMaskFallback)(process, mask);
}
HMODULE WINAPI ResolveGetModuleHandleW(LPCWSTR name) {
  return Resolve(&g_impGetModuleHandleW, "GetModuleHandleW", GetModuleHandleWFallback, true)(name);
}
HMODULE WINAPI ResolveLoadLibraryW(LPCWSTR name) {
  return Resolve(&g_impLoadLibraryW, "LoadLibraryW", LoadLibraryWFallback, true)(name);
}

}  // namespace
