// SPDX-License-Identifier: MIT
// Process-wide platform flags, set once at start-up by DetectWindowsFamily
// and read by the device factory, the settings store and the fade effect.
#pragma once

#include <cstdint>

namespace dw {

// Major version of Windows on the NT platform; 0 on Windows 9x. Non-zero
// selects the NT device path; 5 or more is needed for the fade effect.
extern uint32_t g_nNtMajorVersion;
// 1 on Windows Me (9x platform, build 3000), else 0.
extern int32_t g_bWindowsMe;
// 1 when the program runs under Wine (ntdll exports wine_get_version), else 0.
// Wine carries out the NT device path whatever Windows version it reports,
// but not the 9x disk transfers (it reports them done and moves nothing).
extern int32_t g_bRunningOnWine;

// Sets the three flags from GetVersionEx and ntdll's exports.
void DetectWindowsFamily();

// The NT device path on the NT family and under Wine, the 9x path otherwise.
bool UsesNtDevicePath();

}  // namespace dw
