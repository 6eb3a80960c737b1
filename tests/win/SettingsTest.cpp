// SPDX-License-Identifier: MIT
// The registry class and the settings store, in the fresh Wine prefix of
// this run (so the keys start out missing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Registry.h"
#include "SettingsStore.h"
#include "WinPlatformFlags.h"

namespace dw {
namespace {

// Runs the settings store and the registry class against the real current-user hive. The free
// helper functions read the hive through plain Win32 calls, so a save and a load that were wrong
// in the same way would still be noticed. The settings tests delete the settings key after each
// test, and the registry tests create and delete a scratch key around each one. Besides the hive,
// the settings tests depend on the global g_nNtMajorVersion, which decides whether WindowFx loads
// as on.
const char* kTestKey = "Software\\Morvane Software\\Diskwright\\Test";

// Any failure to open counts as missing, not only an absent key.
bool KeyExists(const char* path) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Returns 0 both for a missing key and for one without values; a caller that must tell them apart
// also asks KeyExists.
DWORD ValueCount(const char* path) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD values = 0;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(key);
  return values;
}

// The bytes keep embedded and trailing NULs, so comparisons cover the exact stored length. A key
// that can't be opened leaves type 0 and no bytes.
struct Stored {
  DWORD type = 0;
  std::string bytes;
};

Stored ReadRaw(const char* path, const char* name) {
  Stored s;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return s;
  char data[256];
  // Goes in as the buffer's capacity and comes out as the stored length, terminator included: "B:"
  // gives 3. A value over 256 bytes fails the query and leaves the bytes empty.
  DWORD size = sizeof data;
  if (RegQueryValueExA(key, name, nullptr, &s.type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS)
    s.bytes.assign(data, size);
  RegCloseKey(key);
  return s;
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { DetectWindowsFamily(); }
  // Keeps saved values from reaching the next test. RegDeleteKeyA refuses a key that has subkeys,
  // so one left beneath it would keep the old values alive.
  void TearDown() override { RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey); }
};

// Runs first in the fresh prefix: nothing stored yet.
TEST_F(SettingsStoreTest, AFreshUserGetsTheDefaultsAndAnEmptySettingsKey) {
  ASSERT_FALSE(KeyExists(kSettingsKey));
  Settings s;
  // Every field starts with something other than its default, so one that LoadSettings left
  // untouched would fail below.
  s.FDLetter = "x";
  s.Suppress = s.Emergency = s.Compatible = 7;
  s.Sound = s.WindowFx = s.Verify = s.Retries = 7;
  LoadSettings(&s);
  EXPECT_EQ(s.FDLetter, "A:");
  EXPECT_EQ(s.Suppress, 0);
  EXPECT_EQ(s.Emergency, 0);
  EXPECT_EQ(s.Sound, 1);
  EXPECT_EQ(s.Compatible, 0);
  EXPECT_EQ(s.WindowFx, g_nNtMajorVersion >= 5 ? 1 : 0);
  EXPECT_EQ(s.Verify, 1);
  EXPECT_EQ(s.Retries, 3);
  EXPECT_TRUE(KeyExists(kSettingsKey));
  EXPECT_EQ(ValueCount(kSettingsKey), 0u);  // loading writes nothing
}

TEST_F(SettingsStoreTest, SaveWritesEveryValueUnderItsNameAndType) {
  Settings s;
  // These differ from the defaults (WindowFx only from major version 5 on), so a default written
  // in place of a field would show.
  s.FDLetter = "B:";
  s.Suppress = 1;
  s.Emergency = 1;
  s.Sound = 0;
  s.Compatible = 1;
  s.WindowFx = 0;
  s.Verify = 0;
  s.Retries = 12;
  SaveSettings(s);
  // The lengths are explicit because a std::string made from a bare literal stops at the first
  // NUL. DWORDs are little-endian: 12 is stored as 0c 00 00 00.
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {"FDLetter", REG_SZ, std::string("B:\0", 3)},
      {"Suppress", REG_DWORD, std::string("\1\0\0\0", 4)},
      {"Emergency", REG_DWORD, std::string("\1\0\0\0", 4)},
      {"Sound", REG_DWORD, std::string("\0\0\0\0", 4)},
      {"Compatible", REG_DWORD, std::string("\1\0\0\0", 4)},
      {"WindowFx", REG_DWORD, std::string("\0\0\0\0", 4)},
      {"Verify", REG_DWORD, std::string("\0\0\0\0", 4)},
      {"Retries", REG_DWORD, std::string("\x0c\0\0\0", 4)},
  };
  for (const Case& c : cases) {
    Stored stored = ReadRaw(kSettingsKey, c.name);
    EXPECT_EQ(stored.type, c.type) << c.name;
    EXPECT_EQ(stored.bytes, c.bytes) << c.name;
  }
  // Catches a value written beyond those in the table.
  EXPECT_EQ(ValueCount(kSettingsKey), 8u);
}

TEST_F(SettingsStoreTest, RoundTrip) {
  struct Case {
    const char* drive;
    int suppress, emergency, sound, compatible, windowFx, verify, retries;
  } cases[] = {
      {"A:", 0, 0, 1, 0, 1, 1, 3},
      {"B:", 1, 1, 0, 1, 0, 0, 0},
      {"b:", 0, 1, 0, 0, 1, 1, 99},  // read back as stored; the settings sheet maps it
  };
  // The key is not deleted between cases, so each save must overwrite the last: Retries goes 3, 0,
  // 99, and the stored 0 must not turn into the default 3.
  for (const Case& c : cases) {
    Settings out;
    out.FDLetter = c.drive;
    out.Suppress = c.suppress;
    out.Emergency = c.emergency;
    out.Sound = c.sound;
    out.Compatible = c.compatible;
    out.WindowFx = c.windowFx;
    out.Verify = c.verify;
    out.Retries = c.retries;
    SaveSettings(out);
    Settings in;
    LoadSettings(&in);
    EXPECT_EQ(in.FDLetter, c.drive);
    EXPECT_EQ(in.Suppress, c.suppress);
    EXPECT_EQ(in.Emergency, c.emergency);
    EXPECT_EQ(in.Sound, c.sound);
    EXPECT_EQ(in.Compatible, c.compatible);
    EXPECT_EQ(in.Verify, c.verify);
    EXPECT_EQ(in.Retries, c.retries);
    // Below Windows 2000 the stored 1 stays stored but is off in memory.
    EXPECT_EQ(in.WindowFx, g_nNtMajorVersion >= 5 ? c.windowFx : 0);
  }
}

TEST_F(SettingsStoreTest, WindowFxStaysStoredBelowWindows2000) {
  Settings out;
  out.WindowFx = 1;
  SaveSettings(out);
  // Put back at the end because other tests read this global. The checks in the loop are EXPECTs,
  // which carry on after a failure; an ASSERT would return with the override still in place.
  uint32_t saved = g_nNtMajorVersion;
  for (uint32_t major : {0u, 4u, 5u, 6u}) {
    g_nNtMajorVersion = major;
    Settings in;
    LoadSettings(&in);
    EXPECT_EQ(in.WindowFx, major >= 5 ? 1 : 0) << major;
    // The single save before the loop serves all four versions, so this also shows that loading
    // under 0 or 4 doesn't write the switched-off value back.
    EXPECT_EQ(ReadRaw(kSettingsKey, "WindowFx").bytes, std::string("\1\0\0\0", 4));
  }
  g_nNtMajorVersion = saved;
}

// ---- CRegistry --------------------------------------------------------------

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, kTestKey));
  }
  // The order matters: the handle is closed first, since a deleted key lingers while open, and the
  // subkey goes before its parent, which RegDeleteKeyA would otherwise refuse to delete.
  void TearDown() override {
    key.Close();
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(kTestKey) + "\\Sub").c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, kTestKey);
  }
  CRegistry key;
};

TEST_F(RegistryTest, MissingValuesGiveTheirDefaults) {
  std::string text = "old";
  uint32_t number = 9;
  EXPECT_FALSE(key.ReadString("Nothing", &text, "dflt"));
  EXPECT_EQ(text, "dflt");
  EXPECT_FALSE(key.ReadDword("Nothing", &number, 42));
  EXPECT_EQ(number, 42u);
}

TEST_F(RegistryTest, ValuesRoundTripAndTheEmptyNameIsTheDefaultValue) {
  EXPECT_TRUE(key.WriteString("", "default text"));
  EXPECT_TRUE(key.WriteString("Text", "hello"));
  EXPECT_TRUE(key.WriteDword("Number", 0xDEADBEEF));
  std::string text;
  uint32_t number = 0;
  EXPECT_TRUE(key.ReadString("", &text, "x"));
  EXPECT_EQ(text, "default text");
  EXPECT_TRUE(key.ReadString("Text", &text, "x"));
  EXPECT_EQ(text, "hello");
  EXPECT_TRUE(key.ReadDword("Number", &number, 0));
  EXPECT_EQ(number, 0xDEADBEEFu);
}

TEST_F(RegistryTest, ReadsIgnoreTheStoredType) {
  EXPECT_TRUE(key.WriteDword("Number", 0x00434241));  // "ABC\0" as bytes
  std::string text;
  EXPECT_TRUE(key.ReadString("Number", &text, "x"));
  EXPECT_EQ(text, "ABC");
  EXPECT_TRUE(key.WriteString("Short", "xy"));
  uint32_t number = 0;
  EXPECT_TRUE(key.ReadDword("Short", &number, 5));
  // The string is stored as the three bytes 78 79 00. The mask leaves out the fourth byte of the
  // number, which the stored value doesn't supply.
  EXPECT_EQ(number & 0xFFFFFFu, 0x007978u);  // "xy\0" in the low bytes
}

TEST_F(RegistryTest, StringsLongerThanTheBufferAreNotRead) {
  struct Case {
    size_t length;
    // The terminator counts: 16299 characters take 16300 bytes and are read, one more is not. A
    // string too long gives the default, never a shortened text, though writing it succeeds.
    bool read;
  } cases[] = {{16299, true}, {16300, false}, {20000, false}};
  for (const Case& c : cases) {
    std::string stored(c.length, 'q');
    ASSERT_TRUE(key.WriteString("Long", stored));
    std::string text;
    EXPECT_EQ(key.ReadString("Long", &text, "A:"), c.read) << c.length;
    EXPECT_EQ(text, c.read ? stored : std::string("A:")) << c.length;
  }
}

TEST_F(RegistryTest, DeleteRemovesTheValueAndTheSubKeyOfThatName) {
  CRegistry sub;
  ASSERT_TRUE(sub.Create(HKEY_CURRENT_USER, std::string(kTestKey) + "\\Sub"));
  sub.Close();
  EXPECT_TRUE(key.WriteString("Sub", "value"));
  EXPECT_TRUE(key.Delete("Sub"));
  std::string text;
  EXPECT_FALSE(key.ReadString("Sub", &text, ""));
  EXPECT_FALSE(KeyExists((std::string(kTestKey) + "\\Sub").c_str()));
  // Only a value of that name: the value goes, the result is the key's (none).
  EXPECT_TRUE(key.WriteString("Only", "v"));
  // False here doesn't mean that nothing was deleted, as the next read shows.
  EXPECT_FALSE(key.Delete("Only"));
  EXPECT_FALSE(key.ReadString("Only", &text, ""));
}

// A key held is closed when its object goes and when Create or Open takes
// another: its handle is then invalid (or, opened again at once, reused).
TEST_F(RegistryTest, TheKeyClosesWhenItGoesAndWhenAnotherIsTaken) {
  HKEY gone = nullptr;
  {
    CRegistry scoped;
    ASSERT_TRUE(scoped.Create(HKEY_CURRENT_USER, kTestKey));
    gone = scoped.Key();
  }
  // Closing the old handle again is the probe: it is invalid only if the destructor has already
  // closed it.
  EXPECT_EQ(RegCloseKey(gone), ERROR_INVALID_HANDLE);
  for (bool create : {true, false}) {
    CRegistry twice;
    ASSERT_TRUE(twice.Create(HKEY_CURRENT_USER, kTestKey));
    HKEY first = twice.Key();
    ASSERT_TRUE(create ? twice.Create(HKEY_CURRENT_USER, std::string(kTestKey) + "\\Sub")
                       : twice.Open(HKEY_CURRENT_USER, kTestKey));
    // The comparison comes first so that a reused handle, which the object now owns, isn't closed
    // behind its back.
    EXPECT_TRUE(twice.Key() == first || RegCloseKey(first) == ERROR_INVALID_HANDLE) << create;
  }
}

TEST_F(RegistryTest, OpenFailsForMissingKeysAndReadsThenGiveDefaults) {
  // After the failed Open the object holds no key: reads still fill in the default, while writing
  // and closing just report false.
  CRegistry missing;
  EXPECT_FALSE(missing.Open(HKEY_CURRENT_USER, "Software\\Morvane Software\\Diskwright\\Missing"));
  std::string text;
  EXPECT_FALSE(missing.ReadString("FDLetter", &text, "A:"));
  EXPECT_EQ(text, "A:");
  EXPECT_FALSE(missing.WriteDword("Sound", 1));
  EXPECT_FALSE(missing.Close());
}

}  // namespace
}  // namespace dw
