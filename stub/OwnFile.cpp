// SPDX-License-Identifier: MIT
#include "OwnFile.h"

#include <windows.h>

#include <vector>

#include "Platform.h"

namespace dw {

namespace {

using GetModuleFileNameWFn = DWORD(WINAPI*)(HMODULE, LPWSTR, DWORD);

// GetModuleFileNameW where the system has it (looked up at run time: Windows
// 9x has no Unicode file names), else an empty name.
std::wstring UnicodeProgramPath() {
  HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
  const auto get = kernel32 ? reinterpret_cast<GetModuleFileNameWFn>(
                                  reinterpret_cast<void*>(GetProcAddress(kernel32, "GetModuleFileNameW")))
                            : nullptr;
  if (!get) return std::wstring();
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = get(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::wstring();
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

OwnFile OwnFile::OfThisProgram() { return OwnFile(OwnProgramPath(), UnicodeProgramPath()); }

FILE* OwnFile::Open() const {
  if (!wide_.empty()) return _wfopen(wide_.c_str(), L"rb");
  return std::fopen(ansi_.c_str(), "rb");
}

}  // namespace dw
