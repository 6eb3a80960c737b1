// SPDX-License-Identifier: MIT
// Our UI driver for Windows programs under test: starts a program, finds its
// windows, reads and sets control texts by ID, checks visibility, enabled
// state, titles and layered alpha, clicks buttons, answers message boxes by
// their text, and saves a screenshot of the display. Every wait polls with a
// deadline; actions that open a modal loop are posted, never sent.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace dw {
namespace ui {

constexpr DWORD kDefaultTimeoutMs = 15000;

// Polls `condition` every 10 ms until it holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kDefaultTimeoutMs);

class Process {
 public:
  Process() = default;
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Starts `program` (a path) with `arguments` (already quoted as needed).
  bool Start(const std::string& program, const std::string& arguments);
  // The same for a program whose name is Unicode text.
  bool Start(const std::wstring& program, const std::wstring& arguments);
  DWORD Id() const { return id_; }
  bool Running() const;
  // The exit code once the process has ended; false on time-out.
  bool WaitForExit(DWORD* exitCode, DWORD timeoutMs = kDefaultTimeoutMs);
  // Ends a process that is still running (after a failed test).
  void Kill();

 private:
  // Keeps the started process and waits until it takes input.
  bool Started(const PROCESS_INFORMATION& started);

  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

// Text of any window (a title, a control), by WM_GETTEXT with a time-out.
std::string Text(HWND window);
std::string ItemText(HWND dialog, int id);
bool SetItemText(HWND dialog, int id, const std::string& text);
bool IsVisible(HWND window);
bool IsEnabled(HWND window);
bool ItemVisible(HWND dialog, int id);
bool ItemEnabled(HWND dialog, int id);
// The layered alpha, or -1 when the window is not layered.
int Alpha(HWND window);

// The first top-level window of process `pid` with class `className` whose
// title satisfies `title` (exact text); nullptr when none.
HWND FindWindowOf(DWORD pid, const char* className, const std::string& title);
// Waits for such a window (visible ones only unless `hiddenToo`) for which
// `accept`, when given, holds.
HWND WaitForWindow(DWORD pid, const char* className, const std::string& title, DWORD timeoutMs = kDefaultTimeoutMs,
                   bool hiddenToo = false, const std::function<bool(HWND)>& accept = nullptr);
// A dialog (#32770) of the process whose title begins with `prefix`.
HWND WaitForDialog(DWORD pid, const std::string& prefix, DWORD timeoutMs = kDefaultTimeoutMs);

// Posts a click on the button `id` of `dialog` (BN_CLICKED).
bool Click(HWND dialog, int id);
// Posts BM_CLICK to the button `id` of `dialog`: the button itself is pressed
// (a check box toggles) and notifies its parent.
bool PressButton(HWND dialog, int id);
// BM_GETCHECK of the button `id`, -1 when it does not answer.
int CheckState(HWND dialog, int id);
// Posts a key press (down and up) to the dialog's focus window.
bool PressKey(HWND dialog, WPARAM key);

// Real mouse input at screen point (x, y), as a user's: press, move, release
// of the left button. The system generates the window messages (hit tests,
// WM_NCLBUTTONDOWN, WM_SETCURSOR, ...).
bool MouseDown(int x, int y);
bool MouseMove(int x, int y);
bool MouseUp(int x, int y);
// A screen point on the title bar of `window`, left of its buttons.
POINT CaptionPoint(HWND window);

// Waits for a message box of process `pid` captioned `caption` whose text is
// `text`, then presses `button` (IDOK, IDYES, IDNO, ...). False when no such
// box appeared in time; `seen` receives the text of a box with that caption
// that did not match.
bool AnswerMessageBox(DWORD pid, const std::string& caption, const std::string& text, int button,
                      DWORD timeoutMs = kDefaultTimeoutMs, std::string* seen = nullptr);

// Saves the whole display as a 24-bit BMP file.
bool SaveScreenshot(const std::string& path);

// A GoogleTest listener that saves a screenshot into DW_WINE_ARTIFACTS (or the
// current folder) whenever a test fails; installed by InstallScreenshotOnFailure.
void InstallScreenshotOnFailure();

}  // namespace ui
}  // namespace dw
