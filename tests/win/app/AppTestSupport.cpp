// SPDX-License-Identifier: MIT
#include "AppTestSupport.h"

#include "DiskwrightIds.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace dw {
namespace apptest {

// Every program that drives diskwright keeps a screenshot of each failure.
const bool kScreenshotOnFailure = (ui::InstallScreenshotOnFailure(), true);

std::string ProgramPath() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p = path;
  // Without a separator in the path, find_last_of gives npos, and adding 1 wraps to 0, so the
  // result is the bare "diskwright.exe". Otherwise the separator itself is kept: "Z:\t\x.exe"
  // yields "Z:\t\diskwright.exe".
  return p.substr(0, p.find_last_of("\\/") + 1) + "diskwright.exe";
}

std::string WindowsPath(const std::string& unixPath) {
  // Expects an absolute path: "/tmp/a.img" becomes "Z:\tmp\a.img". Without the leading slash the
  // result would depend on the current folder of drive Z:.
  std::string path = "Z:" + unixPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string WorkFolder(const std::string& name) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  // GetTempPathA's result ends in a backslash, so the folder name can follow directly.
  std::string folder = std::string(temp) + "dwapp-" + name;
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder + "\\";
}

std::string FloppyImagePath() {
  const char* image = std::getenv("DW_FLOPPY_A");
  // An unset variable gives an empty string instead of a bare "Z:", so callers can test for it.
  return image ? WindowsPath(image) : std::string();
}

// A missing file and an empty one both come back as an empty string. The link tests rely on this
// when they poll until the recorder has written something.
std::string ReadFileBytes(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  // Clears a read-only attribute, which would make the fopen below fail. For a file that does not
  // exist yet the call fails, and that does no harm.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose flushes the buffer, so a full disk may show up only here. It comes first in the
  // condition so that the file is closed even after a short write.
  return std::fclose(f) == 0 && ok;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string PatternDisk(unsigned seed) {
  std::string disk(kFloppyBytes, '\0');
  // Since 512 * 7 is a multiple of 256, the i * 7 term starts every sector at the same value, and
  // i / 512 is what tells neighbours apart. With seed 0, sector 0 starts with byte 0 and sector 1
  // with (3584 + 1) & 0xFF = 1.
  for (DWORD i = 0; i < kFloppyBytes; ++i) disk[i] = static_cast<char>((i * 7 + i / 512 + seed) & 0xFF);
  return disk;
}

std::string NumberedDisk(DWORD bytes, uint32_t seed) {
  std::string disk(bytes, '\0');
  uint32_t x = seed;
  for (DWORD i = 0; i < bytes; ++i) {
    // Unsigned arithmetic wraps at 32 bits by design. Bits 16 to 23 are taken because the lowest
    // bits of such a generator repeat after very few steps.
    x = x * 1103515245u + 12345u;
    disk[i] = static_cast<char>(x >> 16);
  }
  // Must follow the pattern loop, which would otherwise overwrite the numbers. They are stored low
  // byte first: sector 300 begins 2C 01 00 00. A last part shorter than 512 bytes gets no number.
  for (DWORD s = 0; s < bytes / 512; ++s) disk.replace(s * 512, 4, reinterpret_cast<const char*>(&s), 4);
  return disk;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string Bunzip(const std::string& stream) {
  std::string out;
  // Zeroed allocator pointers make bzlib use its own default allocation.
  bz_stream bz = {};
  if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK) return out;
  bz.next_in = const_cast<char*>(stream.data());
  bz.avail_in = static_cast<unsigned>(stream.size());
  char buffer[65536];
  int r;
  do {
    bz.next_out = buffer;
    bz.avail_out = sizeof buffer;
    r = BZ2_bzDecompress(&bz);
    out.append(buffer, sizeof buffer - bz.avail_out);
  } while (r == BZ_OK && (bz.avail_in > 0 || bz.avail_out == 0));
  // A full output buffer may mean that more decoded data is waiting even though the input is used
  // up, so the loop goes on. Input that ends early leaves r at BZ_OK with room in the buffer,
  // which ends the loop.
  BZ2_bzDecompressEnd(&bz);
  // Only a stream decoded to its end mark counts; partial output from a truncated or damaged one
  // is dropped.
  return r == BZ_STREAM_END ? out : std::string();
}

bool SetUserString(const char* key, const char* name, const std::string& value) {
  HKEY k;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return false;
  // The size passed for a REG_SZ value includes the terminating null, hence the + 1.
  LONG r = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
  RegCloseKey(k);
  return r == ERROR_SUCCESS;
}

bool SetUserDword(const char* key, const char* name, DWORD value) {
  HKEY k;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return false;
  LONG r = RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(k);
  return r == ERROR_SUCCESS;
}

bool GetUserDword(const char* key, const char* name, DWORD* value) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD size = sizeof *value, type = 0;
  LONG r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(k);
  // The type is checked after the data has been copied, so *value may have changed even when the
  // result is false.
  return r == ERROR_SUCCESS && type == REG_DWORD;
}

bool GetUserString(const char* key, const char* name, std::string* value) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  // A string longer than this buffer makes the query fail with ERROR_MORE_DATA, and the function
  // returns false.
  char data[1024];
  DWORD size = sizeof data, type = 0;
  LONG r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(k);
  if (r != ERROR_SUCCESS || type != REG_SZ) return false;
  // The registry may hold a string with or without its terminating null, so one is removed only if
  // present: "abc" stored as 4 bytes gives 3 characters. Testing size first avoids reading
  // data[-1] for an empty value.
  value->assign(data, size && data[size - 1] == '\0' ? size - 1 : size);
  return true;
}

bool UserKeyExists(const char* key) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

void DeleteUserKey(const char* key) { RegDeleteKeyA(HKEY_CURRENT_USER, key); }

void MarkVersionAnswered() {
  SetUserString("Software\\Morvane Software\\Diskwright\\Info", "Version", "1.5.2");
}

Hatch::~Hatch() { process_.Kill(); }

bool Hatch::Start(const std::string& image, const std::string& arguments) {
  return process_.Start(image, arguments);
}

int Hatch::ExitCode(DWORD timeoutMs) {
  DWORD code = 0;
  if (!process_.WaitForExit(&code, timeoutMs)) return INT_MIN;
  // The cast makes an exit code of 0xFFFFFFFF compare equal to -1.
  return static_cast<int>(code);
}

HWND Hatch::WaitForWindow(DWORD timeoutMs) {
  // "#32770" is the system's window class for dialog boxes.
  return ui::WaitForWindow(process_.Id(), "#32770", "Create Floppy", timeoutMs);
}

bool Hatch::Answer(const std::string& text, int button) {
  std::string seen;
  if (ui::AnswerMessageBox(process_.Id(), "Diskhatch", text, button, 60000, &seen)) return true;
  // ADD_FAILURE marks the test as failed but lets it run on, so callers should look at the result
  // before the next step.
  ADD_FAILURE() << "no message box \"" << text << "\"; last seen: \"" << seen << "\"";
  return false;
}

bool Hatch::Create(int button) {
  // The window and the message box each get up to 60 seconds, so a failing call can take about two
  // minutes.
  HWND window = WaitForWindow(60000);
  if (!window) {
    ADD_FAILURE() << "no Create Floppy window";
    return false;
  }
  ui::Click(window, 1000);
  return Answer("This will overwrite the content of the floppy disk that is currently in the drive.\nAre you sure "
                "you want to do this?",
                button);
}

Diskwright::~Diskwright() { process_.Kill(); }

bool Diskwright::Start(const std::string& arguments) { return process_.Start(ProgramPath(), arguments); }

int Diskwright::ExitCode(DWORD timeoutMs) {
  DWORD code = 0;
  if (!process_.WaitForExit(&code, timeoutMs)) return INT_MIN;
  return static_cast<int>(code);
}

bool Diskwright::Answer(const std::string& text, int button, DWORD timeoutMs) {
  if (ui::AnswerMessageBox(process_.Id(), kAppTitle, text, button, timeoutMs, &lastSeen_)) return true;
  ADD_FAILURE() << "no message box \"" << text << "\"; last seen: \"" << lastSeen_ << "\"";
  return false;
}

HWND Diskwright::WaitForMainWindow(DWORD timeoutMs) {
  // A message box has the same caption; the main window has the menu.
  return ui::WaitForWindow(process_.Id(), "#32770", kAppTitle, timeoutMs, false,
                           [](HWND w) { return GetMenu(w) != nullptr; });
}

void AcceptName(HWND fileDialog, const std::string& name) {
  // Which of the two controls holds the name depends on the dialog's style. Setting the text of
  // the one that is absent just fails.
  for (int id : {0x47C, 0x480}) SetDlgItemTextA(fileDialog, id, name.c_str());  // cmb13 / edt1
  // Posted, not sent, so the test is not held up while the dialog handles OK and can answer a box
  // that this brings up.
  PostMessageA(fileDialog, WM_COMMAND, IDOK, 0);
}

::testing::AssertionResult ChooseReadTarget(Diskwright& app, HWND window, const std::string& image) {
  // The command opens a modal dialog; SendMessageA would return only after it had closed, leaving
  // nobody to fill it in.
  PostMessageA(window, WM_COMMAND, IDC_BROWSE_READ, 0);
  HWND save = ui::WaitForDialog(app.Id(), "Save Image File");
  if (!save) return ::testing::AssertionFailure() << "no Save Image File dialog";
  AcceptName(save, image);
  if (!ui::WaitUntil([&] { return ui::ItemText(window, IDC_READ_PATH) == image; }))
    return ::testing::AssertionFailure() << "the window does not show " << image;
  return ::testing::AssertionSuccess();
}

namespace {

BOOL CALLBACK ChildHasUpdate(HWND child, LPARAM found) {
  // Hidden children are skipped because they get no WM_PAINT, and a pending update of theirs would
  // keep Painted false until the timeout.
  if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) *reinterpret_cast<bool*>(found) = true;
  return TRUE;
}

// True once neither the window nor a visible child waits for WM_PAINT.
bool Painted(HWND window) {
  if (GetUpdateRect(window, nullptr, FALSE)) return false;
  bool pending = false;
  EnumChildWindows(window, ChildHasUpdate, reinterpret_cast<LPARAM>(&pending));
  return !pending;
}

}  // namespace

std::string ClassesDefault(const std::string& key) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<no key>";
  char data[1024];
  DWORD size = sizeof data, type = 0;
  // Stays in place when the query fails, be it for an unset value or one over 1024 bytes. A value
  // set to empty text comes back as "", so the two can be told apart.
  std::string value = "<no value>";
  if (RegQueryValueExA(k, "", nullptr, &type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS)
    value.assign(data, size && data[size - 1] == '\0' ? size - 1 : size);
  RegCloseKey(k);
  return value;
}

bool SetClassesDefault(const std::string& key, const std::string& value) {
  HKEY k;
  // Opens the key or creates it along with its missing parents, so "http\shell\open\command" needs
  // no preparation. The value outlives the process; the Links fixture therefore sets its scheme
  // handlers again before each test.
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const LONG result = RegSetValueExA(k, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                     static_cast<DWORD>(value.size() + 1));
  RegCloseKey(k);
  return result == ERROR_SUCCESS;
}

void KeepScreenshot(const std::string& name, HWND window) {
  // This only marks the window and its children as needing paint. The window's own thread does the
  // painting later, hence the wait that follows.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  EXPECT_TRUE(ui::WaitUntil([&] { return Painted(window); })) << name << ": the window did not paint";
  const char* folder = std::getenv("DW_APP_ARTEFACTS");
  if (!folder) folder = std::getenv("DW_WINE_ARTIFACTS");
  // With neither variable set no picture is saved, but the check that the window paints has still
  // been made.
  if (!folder) return;
  // Creates just the last folder of the path, so its parent must exist. Failure because the folder
  // is already there is expected and ignored.
  CreateDirectoryA(WindowsPath(folder).c_str(), nullptr);
  EXPECT_TRUE(ui::SaveScreenshot(WindowsPath(std::string(folder) + "/" + name + ".bmp"))) << name;
}

}  // namespace apptest
}  // namespace dw
