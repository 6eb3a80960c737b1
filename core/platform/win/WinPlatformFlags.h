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

// Sets both flags from GetVersionEx.
void DetectWindowsFamily();

}  // namespace dw
