// SPDX-License-Identifier: MIT
// The settings in the registry of the current user, loaded once at
// start-up into g_settings and stored only by the settings sheet's OK.
#pragma once

#include <windows.h>

#include <string>

#include "Settings.h"

namespace dw {

constexpr const char* kSettingsKey = "Software\\Morvane Software\\Diskwright\\Settings";
constexpr const char* kInitKey = "Software\\Morvane Software\\Diskwright\\Init";
constexpr const char* kInfoKey = "Software\\Morvane Software\\Diskwright\\Info";

// Reads the settings (defaults for missing values) into `settings`; WindowFx
// is then forced off in memory below Windows 2000 (g_nNtMajorVersion < 5).
void LoadSettings(Settings* settings);
void SaveSettings(const Settings& settings);

// The "Server" value of the Settings key (REG_SZ): the host of the vendor's
// web server for the online services, optionally with ":port"; empty when
// absent. Read at each use, never stored by the program.
std::string ReadServerSetting();

inline void LoadSettings() { LoadSettings(&g_settings); }
inline void SaveSettings() { SaveSettings(g_settings); }

}  // namespace dw
