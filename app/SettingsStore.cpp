// SPDX-License-Identifier: MIT
#include "SettingsStore.h"

#include "Registry.h"
#include "WinPlatformFlags.h"

namespace dw {

namespace {

// Keeps the settings as one named registry value per field. LoadSettings reads the flags through
// ReadFlag and SaveSettings writes them back under the same names, so a name changed in one must
// change in the other. Each function uses its own CRegistry and has to call Close itself, as the
// destructor does not.
int ReadFlag(CRegistry& key, const char* name, uint32_t defaultValue) {
  uint32_t value = defaultValue;
  key.ReadDword(name, &value, defaultValue);
  return static_cast<int>(value);
}

}  // namespace

void LoadSettings(Settings* settings) {
  CRegistry key;
  key.Create(HKEY_CURRENT_USER, kSettingsKey);
  settings->Suppress = ReadFlag(key, "Suppress", 0);
  settings->Emergency = ReadFlag(key, "Emergency", 0);
  settings->Sound = ReadFlag(key, "Sound", 1);
  settings->Compatible = ReadFlag(key, "Compatible", 0);
  settings->WindowFx = ReadFlag(key, "WindowFx", 1);
  settings->Verify = ReadFlag(key, "Verify", 1);
  uint32_t retries = 3;
  key.ReadDword("Retries", &retries, 3);
  // Compared as unsigned before the cast: with a maximum of 99, a stored 150 becomes 99, and so
  // does 0xFFFFFFFF, which would otherwise turn into -1.
  settings->Retries = retries > static_cast<uint32_t>(kMaxRetries) ? kMaxRetries : static_cast<int>(retries);
  key.ReadString("FDLetter", &settings->FDLetter, "A:");
  key.Close();
  // Must follow the read of WindowFx, which would overwrite it. A later SaveSettings stores this 0
  // as well.
  if (g_nNtMajorVersion < 5) settings->WindowFx = 0;
}

void SaveSettings(const Settings& settings) {
  CRegistry key;
  key.Create(HKEY_CURRENT_USER, kSettingsKey);
  key.WriteDword("Emergency", static_cast<uint32_t>(settings.Emergency));
  key.WriteDword("Sound", static_cast<uint32_t>(settings.Sound));
  key.WriteDword("Compatible", static_cast<uint32_t>(settings.Compatible));
  key.WriteDword("WindowFx", static_cast<uint32_t>(settings.WindowFx));
  key.WriteDword("Suppress", static_cast<uint32_t>(settings.Suppress));
  key.WriteDword("Verify", static_cast<uint32_t>(settings.Verify));
  key.WriteDword("Retries", static_cast<uint32_t>(settings.Retries));
  key.WriteString("FDLetter", settings.FDLetter);
  key.Close();
}

std::string ReadServerSetting() {
  CRegistry key;
  key.Create(HKEY_CURRENT_USER, kSettingsKey);
  std::string server;
  key.ReadString("Server", &server, "");
  key.Close();
  return server;
}

}  // namespace dw
