// SPDX-License-Identifier: MIT
// diskwright.exe without a usable WinINet: it imports none (the library is
// loaded at first use), and with a wininet.dll that lacks
// InternetGetConnectedState, or whose answer is "not connected", every
// online command shows its information message, closes its dialog at once
// and sends nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "DiskwrightIds.h"
#include "OnlineTestSupport.h"
#include "UiDriver.h"

namespace dw {
namespace apptest {
namespace {

// The names of the DLLs a PE file imports, upper case.
std::vector<std::string> ImportedDlls(const std::string& image) {
  std::vector<std::string> names;
  if (image.size() < sizeof(IMAGE_DOS_HEADER)) return names;
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
  if (static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > image.size()) return names;
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(image.data() + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  auto sections = IMAGE_FIRST_SECTION(nt);
  auto offsetOf = [&](DWORD rva) -> size_t {
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
      const IMAGE_SECTION_HEADER& s = sections[i];
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData))
        return rva - s.VirtualAddress + s.PointerToRawData;
    }
    return image.size();
  };
  for (size_t at = offsetOf(dir.VirtualAddress); at + sizeof(IMAGE_IMPORT_DESCRIPTOR) <= image.size();
       at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    auto entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image.data() + at);
    if (entry->Name == 0) break;
    size_t name = offsetOf(entry->Name);
    if (name >= image.size()) break;
    std::string dll(image.c_str() + name);
    for (char& c : dll) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    names.push_back(dll);
  }
  return names;
}

TEST(OnlineStub, DiskwrightImportsNeitherWinInetNorWindowsSockets) {
  std::vector<std::string> dlls = ImportedDlls(ReadFileBytes(ProgramPath()));
  ASSERT_GE(dlls.size(), 3u);  // the table was found
  EXPECT_NE(std::find(dlls.begin(), dlls.end(), "KERNEL32.DLL"), dlls.end());
  EXPECT_EQ(std::find(dlls.begin(), dlls.end(), "WININET.DLL"), dlls.end());
  EXPECT_EQ(std::find(dlls.begin(), dlls.end(), "WSOCK32.DLL"), dlls.end());
  EXPECT_EQ(std::find(dlls.begin(), dlls.end(), "WS2_32.DLL"), dlls.end());
}

// diskwright.exe copied next to the stub wininet.dll `stubVariable` names,
// with WinINet loaded from there.
std::string ProgramBesideStub(const std::string& name, const char* stubVariable) {
  std::string folder = WorkFolder(name);
  EXPECT_TRUE(CopyFileA(ProgramPath().c_str(), (folder + "diskwright.exe").c_str(), FALSE));
  EXPECT_TRUE(CopyFileA(WindowsPath(Env(stubVariable)).c_str(), (folder + "wininet.dll").c_str(), FALSE));
  HKEY key;
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\diskwright.exe\\DllOverrides", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "wininet", 0, REG_SZ, reinterpret_cast<const BYTE*>("native"), 7);
  RegCloseKey(key);
  return folder + "diskwright.exe";
}

void ExpectEveryCommandRefused(const std::string& program, const std::string& message) {
  MarkVersionAnswered();
  ASSERT_TRUE(UseServer("DW_ONLINE_PLAIN_PORT"));
  ui::Process app;
  ASSERT_TRUE(app.Start(program, ""));
  HWND main = ui::WaitForWindow(app.Id(), "#32770", "Diskwright");
  ASSERT_TRUE(main);
  const struct {
    WORD command;
    const char* caption;
  } commands[] = {{ID_CHECK_UPDATES, "Checking Updates"}, {ID_COMMUNICATOR, "Communicator"}, {ID_FEEDBACK, "Feedback"}};
  for (const auto& c : commands) {
    SCOPED_TRACE(c.caption);
    PostMessageA(main, WM_COMMAND, c.command, 0);
    std::string seen;
    EXPECT_TRUE(ui::AnswerMessageBox(app.Id(), "Diskwright", message, IDOK, ui::kDefaultTimeoutMs, &seen)) << seen;
    // The dialog ended before it was ever shown, and the main window takes input again.
    EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(main) != FALSE; }));
    EXPECT_EQ(ui::FindWindowOf(app.Id(), "#32770", c.caption), nullptr);
  }
  EXPECT_EQ(ReadFileBytes(ServerPath("plain.log")).find("\"GET"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(ServerPath("plain.log")).find("\"POST"), std::string::npos);
  PostMessageA(main, WM_CLOSE, 0, 0);
  DWORD exitCode = 1;
  EXPECT_TRUE(app.WaitForExit(&exitCode));
  EXPECT_EQ(exitCode, 0u);
}

TEST(OnlineStub, WinInetWithoutConnectionStateAsksForANewerInternetExplorer) {
  ExpectEveryCommandRefused(ProgramBesideStub("old-wininet", "DW_STUB_WININET_OLD"),
                            "You must have a more recent version of Internet Explorer installed for this to work");
}

TEST(OnlineStub, NoConnectionAsksToConnect) {
  ExpectEveryCommandRefused(ProgramBesideStub("offline-wininet", "DW_STUB_WININET_OFFLINE"),
                            "You must be connected to the internet for this to work");
}

}  // namespace
}  // namespace apptest
}  // namespace dw
