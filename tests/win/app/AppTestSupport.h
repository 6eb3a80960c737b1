// SPDX-License-Identifier: MIT
// What the tests that drive diskwright.exe share: the program's path, a work
// folder in the prefix, the floppy image behind drive A:, the registry of
// the run and the message-box answers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MessageSink.h"
#include "UiDriver.h"

namespace dw {
namespace apptest {

constexpr const char* kAppTitle = "Diskwright";
constexpr DWORD kFloppyBytes = 1474560;

// diskwright.exe next to this test program.
std::string ProgramPath();
// A Windows path for a Unix one (Wine's Z: drive).
std::string WindowsPath(const std::string& unixPath);
// A fresh folder in the prefix for the files of one test, ending in "\".
std::string WorkFolder(const std::string& name);
// The image file behind drive A: (DW_FLOPPY_A), as a Windows path.
std::string FloppyImagePath();

std::string ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// A 1440 kB disk whose sectors differ from each other.
std::string PatternDisk(unsigned seed);
// A disk of `bytes` whose every sector differs: its number, then a running pattern.
std::string NumberedDisk(DWORD bytes, uint32_t seed);
// An environment variable's value, empty when it is not set.
std::string Env(const char* name);
// The bytes of a bzip2 stream, decoded (empty on error).
std::string Bunzip(const std::string& stream);

// HKEY_CURRENT_USER values of diskwright.
bool SetUserString(const char* key, const char* name, const std::string& value);
bool SetUserDword(const char* key, const char* name, DWORD value);
bool GetUserDword(const char* key, const char* name, DWORD* value);
bool GetUserString(const char* key, const char* name, std::string* value);
bool UserKeyExists(const char* key);
void DeleteUserKey(const char* key);
// The default value of an HKEY_CLASSES_ROOT key: "<no key>", "<no value>" or the text.
std::string ClassesDefault(const std::string& key);
bool SetClassesDefault(const std::string& key, const std::string& value);
// Marks the file-type question as answered, so starts go straight on.
void MarkVersionAnswered();

class QuietSink : public MessageSink {
 public:
  MsgAnswer Show(const Message&) override { return MsgAnswer::Ok; }
};

// A started diskwright.exe; killed when the object goes if still running.
class Diskwright {
 public:
  ~Diskwright();
  bool Start(const std::string& arguments);
  DWORD Id() const { return process_.Id(); }
  // The exit code as a signed number; INT32_MIN when it did not end in time.
  int ExitCode(DWORD timeoutMs = ui::kDefaultTimeoutMs);
  bool Running() const { return process_.Running(); }
  // Waits for a message box with exactly `text` and presses `button`.
  bool Answer(const std::string& text, int button = IDOK, DWORD timeoutMs = ui::kDefaultTimeoutMs);
  HWND WaitForMainWindow(DWORD timeoutMs = ui::kDefaultTimeoutMs);

 private:
  ui::Process process_;
  std::string lastSeen_;
};

// One started self-extracting image (diskhatch at its front); killed when
// the object goes if still running.
class Hatch {
 public:
  ~Hatch();
  bool Start(const std::string& image, const std::string& arguments = "");
  // An image whose name the system code page cannot spell.
  bool Start(const std::wstring& image) { return process_.Start(image, L""); }
  DWORD Id() const { return process_.Id(); }
  // The exit code as a signed number; INT32_MIN when it did not end in time.
  int ExitCode(DWORD timeoutMs = 60000);
  HWND WaitForWindow(DWORD timeoutMs = ui::kDefaultTimeoutMs);
  // Waits for a message box of diskhatch with exactly `text` and presses
  // `button`; a failure of the test when none comes.
  bool Answer(const std::string& text, int button = IDOK);
  // Clicks "Create Floppy" and answers its question with `button`.
  bool Create(int button = IDYES);

 private:
  ui::Process process_;
};

// Types a name into a file dialog and presses its OK button.
void AcceptName(HWND fileDialog, const std::string& name);

// Browse for a read target: opens the Save Image File dialog of `app`'s main
// window, accepts `image` there and waits until the window shows it.
::testing::AssertionResult ChooseReadTarget(Diskwright& app, HWND window, const std::string& image);

// Saves a screenshot into the artefacts folder as NAME.bmp, once `window`
// (and its children) have painted.
void KeepScreenshot(const std::string& name, HWND window);

}  // namespace apptest
}  // namespace dw
