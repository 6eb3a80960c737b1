// SPDX-License-Identifier: MIT
// The fallbacks for kernel32 functions that Windows 9x or NT 4.0 lack, called
// directly, and the import pointers: on the NT family (Wine's default) they
// reach the system's functions, on the 9x family the fallbacks for the
// functions 9x exports only as entries that do nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "LegacyImports.h"

using TryEnterFn = BOOL(WINAPI*)(LPCRITICAL_SECTION);
using ModuleByNameFn = HMODULE(WINAPI*)(LPCWSTR);
using TickCount64Fn = ULONGLONG(WINAPI*)();
using HandleInfoFn = BOOL(WINAPI*)(HANDLE, LPDWORD);
// The assembler labels bind these variables to the import pointers themselves, so the tests can
// both call through them and compare their values. The number after @ is the size of the stdcall
// arguments in bytes, such as 8 for the two of GetHandleInformation, and has to agree with the
// pointer type.
extern TryEnterFn g_impTryEnter __asm__("__imp__TryEnterCriticalSection@4");
extern ModuleByNameFn g_impGetModuleHandleW __asm__("__imp__GetModuleHandleW@4");
extern ModuleByNameFn g_impLoadLibraryW __asm__("__imp__LoadLibraryW@4");
extern TickCount64Fn g_impGetTickCount64 __asm__("__imp__GetTickCount64@0");
extern HandleInfoFn g_impHandleInfo __asm__("__imp__GetHandleInformation@8");

namespace dw::legacy {
namespace {

// One state runs through all the readings, so their order matters. A reading below the previous
// one counts as a wrap: 5 after 0xFFFFFFFF raises the high word to 1, the repeated 0x7FFFFFFF
// leaves it there, and the later drops to 1 and to 0 raise it to 2 and 3.
TEST(LegacyImports, TickCountCarriesEveryWrapIntoTheHighWord) {
  struct Reading {
    uint32_t now;
    uint64_t expected;
  };
  const Reading readings[] = {
      {0xFFFFFF00u, 0x00000000FFFFFF00ull}, {0xFFFFFFFFu, 0x00000000FFFFFFFFull},
      {0x00000005u, 0x0000000100000005ull}, {0x7FFFFFFFu, 0x000000017FFFFFFFull},
      {0x7FFFFFFFu, 0x000000017FFFFFFFull}, {0x00000001u, 0x0000000200000001ull},
      {0xFFFFFFFEu, 0x00000002FFFFFFFEull}, {0x00000000u, 0x0000000300000000ull},
  };
  TickCountState state;
  for (const Reading& r : readings) EXPECT_EQ(ExtendTickCount(state, r.now), r.expected) << std::hex << r.now;
}

TEST(LegacyImports, TickCountFallbackFollowsTheSystemCount) {
  // The plain system readings before and after bracket the two fallback readings.
  const DWORD before = GetTickCount();
  const ULONGLONG first = TickCount64Fallback();
  Sleep(20);
  const ULONGLONG second = TickCount64Fallback();
  const DWORD after = GetTickCount();
  // No wrap in this process's first readings (the state starts at zero).
  EXPECT_EQ(first >> 32, 0u);
  EXPECT_GE(static_cast<DWORD>(first), before);
  EXPECT_GE(second, first);
  EXPECT_LE(second, static_cast<ULONGLONG>(after));
}

TEST(LegacyImports, VectoredHandlersAreReportedUnavailable) {
  // Cleared first, so that the code found afterwards must come from the fallback.
  SetLastError(0);
  EXPECT_EQ(AddVectoredExceptionHandlerFallback(1, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
  EXPECT_EQ(RemoveVectoredExceptionHandlerFallback(nullptr), 0u);
}

struct OtherThreadTry {
  LPCRITICAL_SECTION section;
  BOOL entered;
};

DWORD WINAPI TryFromOtherThread(LPVOID param) {
  auto* t = static_cast<OtherThreadTry*>(param);
  // The section is left again on the same thread, since only the owner may leave it; the probe
  // thus changes nothing for the caller.
  t->entered = TryEnterCriticalSection(t->section);
  if (t->entered) LeaveCriticalSection(t->section);
  return 0;
}

// The probe needs a thread of its own because a critical section always admits its owner again.
// The thread writes into t on this stack frame, so the wait has to finish before the function
// returns.
BOOL OtherThreadEnters(LPCRITICAL_SECTION section) {
  // The starting value is neither TRUE nor FALSE, so a thread that never ran cannot pass for one
  // that was refused.
  OtherThreadTry t{section, -1};
  HANDLE thread = CreateThread(nullptr, 0, TryFromOtherThread, &t, 0, nullptr);
  EXPECT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  CloseHandle(thread);
  return t.entered;
}

TEST(LegacyImports, TryEnterFallbackOwnsTheSectionUntilLeft) {
  // The other thread tries through the system's function (the NT family).
  if (GetVersion() & 0x80000000u) GTEST_SKIP() << "the 9x family has no working try";
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EXPECT_TRUE(TryEnterCriticalSectionFallback(&section));
  EXPECT_TRUE(TryEnterCriticalSectionFallback(&section));  // the owner enters again
  // Two entries need two leaves: after the first one the section is still owned once and the other
  // thread is refused, and only after the second does it get in.
  EXPECT_FALSE(OtherThreadEnters(&section));
  LeaveCriticalSection(&section);
  EXPECT_FALSE(OtherThreadEnters(&section));
  LeaveCriticalSection(&section);
  EXPECT_TRUE(OtherThreadEnters(&section));
  DeleteCriticalSection(&section);
}

TEST(LegacyImports, HandleInformationFallbackTellsObjectsFromTheRest) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  HANDLE thread = nullptr;
  // GetCurrentThread gives a pseudo handle, which closing does not invalidate. The duplicate is a
  // real one that can go stale for the checks below.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  // A nonzero start shows that the fallback itself wrote the 0.
  DWORD flags = 0xFFFFu;
  EXPECT_TRUE(GetHandleInformationFallback(event, &flags));
  EXPECT_EQ(flags, 0u);
  flags = 0xFFFFu;
  EXPECT_TRUE(GetHandleInformationFallback(thread, &flags));
  EXPECT_EQ(flags, 0u);
  CloseHandle(thread);
  CloseHandle(event);
  // The same values are tried again after closing, with no handle opened in between that could
  // take them over.
  EXPECT_FALSE(GetHandleInformationFallback(event, &flags));
  EXPECT_FALSE(GetHandleInformationFallback(thread, &flags));
  EXPECT_FALSE(GetHandleInformationFallback(nullptr, &flags));
}

TEST(LegacyImports, OneProcessorAndNoAffinityChange) {
  // A mask has one bit for each processor, so 1 stands for the first alone. Starting from 0 shows
  // that both masks are written.
  DWORD_PTR process = 0, system = 0;
  EXPECT_TRUE(GetProcessAffinityMaskFallback(GetCurrentProcess(), &process, &system));
  EXPECT_EQ(process, 1u);
  EXPECT_EQ(system, 1u);
  SetLastError(0);
  EXPECT_FALSE(SetProcessAffinityMaskFallback(GetCurrentProcess(), 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
}

TEST(LegacyImports, ModuleFallbacksTakeTheAnsiForms) {
  EXPECT_EQ(GetModuleHandleWFallback(nullptr), GetModuleHandleA(nullptr));
  EXPECT_EQ(GetModuleHandleWFallback(L"kernel32.dll"), GetModuleHandleA("kernel32.dll"));
  EXPECT_EQ(GetModuleHandleWFallback(L"nosuchmodule.dll"), nullptr);
  HMODULE winmm = LoadLibraryWFallback(L"winmm.dll");
  ASSERT_NE(winmm, nullptr);
  // GetModuleHandleA adds no reference, so the single FreeLibrary below balances the load.
  EXPECT_EQ(winmm, GetModuleHandleA("winmm.dll"));
  EXPECT_NE(GetProcAddress(winmm, "PlaySoundA"), nullptr);
  FreeLibrary(winmm);
  EXPECT_EQ(LoadLibraryWFallback(L"nosuchmodule.dll"), nullptr);
  // Null is refused here, whereas for GetModuleHandleW it means the program's own module.
  EXPECT_EQ(LoadLibraryWFallback(nullptr), nullptr);
}

// Brings typed function pointers and the generic result of GetProcAddress to one type that can be
// compared.
template <typename Fn>
void* Address(Fn fn) {
  return reinterpret_cast<void*>(fn);
}

// DW_EXPECT_FAMILY is "nt" or "9x", the family Wine is set to report.
TEST(LegacyImports, PointersReachTheSystemOrTheFallback) {
  const char* family = std::getenv("DW_EXPECT_FAMILY");
  ASSERT_NE(family, nullptr);
  const bool is9x = std::strcmp(family, "9x") == 0;
  // The top bit of GetVersion is set on the 9x family. A mismatch with the environment variable
  // stops the test here, before it can judge the pointers by the wrong family.
  ASSERT_EQ((GetVersion() & 0x80000000u) != 0, is9x);
  HMODULE kernel32 = GetModuleHandleA("kernel32.dll");

  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  // Entering works with either the system's function or the fallback, so these calls only show
  // that the pointers are usable; the address comparisons below tell which one is behind them.
  EXPECT_TRUE(g_impTryEnter(&section));
  LeaveCriticalSection(&section);
  DeleteCriticalSection(&section);
  EXPECT_EQ(g_impGetModuleHandleW(L"kernel32.dll"), kernel32);
  HMODULE winmm = g_impLoadLibraryW(L"winmm.dll");
  EXPECT_NE(winmm, nullptr);
  FreeLibrary(winmm);
  if (is9x) {
    EXPECT_EQ(g_impTryEnter, &TryEnterCriticalSectionFallback);
    EXPECT_EQ(g_impGetModuleHandleW, &GetModuleHandleWFallback);
    EXPECT_EQ(g_impLoadLibraryW, &LoadLibraryWFallback);
  } else {
    EXPECT_EQ(Address(g_impTryEnter), Address(GetProcAddress(kernel32, "TryEnterCriticalSection")));
    EXPECT_EQ(Address(g_impGetModuleHandleW), Address(GetProcAddress(kernel32, "GetModuleHandleW")));
    EXPECT_EQ(Address(g_impLoadLibraryW), Address(GetProcAddress(kernel32, "LoadLibraryW")));
  }
  // Functions Wine exports in every mode: the system's, on either family.
  const ULONGLONG ticks = g_impGetTickCount64();
  EXPECT_NE(ticks, 0u);
  EXPECT_EQ(Address(g_impGetTickCount64), Address(GetProcAddress(kernel32, "GetTickCount64")));
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD flags = 0;
  EXPECT_TRUE(g_impHandleInfo(event, &flags));
  CloseHandle(event);
  EXPECT_EQ(Address(g_impHandleInfo), Address(GetProcAddress(kernel32, "GetHandleInformation")));
}

}  // namespace
}  // namespace dw::legacy
