// SPDX-License-Identifier: MIT
#include <windows.h>

#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform.h"
#include "WinPlatformFlags.h"

namespace dw {

// All three flags stay 0 until DetectWindowsFamily runs, so UsesNtDevicePath answers false before
// then.
uint32_t g_nNtMajorVersion = 0;
int32_t g_bWindowsMe = 0;
int32_t g_bRunningOnWine = 0;

namespace {

// Wine's ntdll exports wine_get_version; no Windows ntdll does.
bool RunningOnWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace

void DetectWindowsFamily() {
  OSVERSIONINFOA info;
  ZeroMemory(&info, sizeof info);
  // GetVersionExA fails unless the structure's size is filled in first.
  info.dwOSVersionInfoSize = sizeof info;  // 148 bytes
  g_nNtMajorVersion = 0;
  g_bWindowsMe = 0;
  g_bRunningOnWine = RunningOnWine() ? 1 : 0;
  // On failure the version flags stay 0, but the Wine result is already stored and still selects
  // the NT path.
  if (!GetVersionExA(&info)) return;
  if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    g_nNtMajorVersion = info.dwMajorVersion;
  } else if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    // On the 9x platform the high word holds the version: Me's 0x045A0BB8 (4.90) masks to 0x0BB8,
    // which is 3000.
    g_bWindowsMe = LOWORD(info.dwBuildNumber) == 3000 ? 1 : 0;
  }
}

bool UsesNtDevicePath() { return g_nNtMajorVersion != 0 || g_bRunningOnWine != 0; }

// A path whose attributes cannot be read counts as not read-only.
bool FileIsReadOnly(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool NameIsTaken(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

std::string OwnProgramPath() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    // A truncated path returns the full buffer size, so n equal to 260 retries with 520.
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

// Yields null whatever the arguments, so callers must handle having no stream.
std::FILE* OpenMemoryStream(const unsigned char*, size_t) { return nullptr; }

long long WallClockSeconds() { return static_cast<long long>(std::time(nullptr)); }

}  // namespace dw
