// SPDX-License-Identifier: MIT
#include "UiDriver.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace dw {
namespace ui {

// Finds, reads and operates windows from outside their own code, so a test can drive a dialog from
// another thread or process. Waiting is done by polling: the window waits and the message box
// answer repeat a lookup through WaitUntil until it succeeds or time runs out. The lookups share
// one enumeration callback, which filters top-level windows by process, class and title. Reads use
// sent messages with a timeout, while clicks and keys are posted, so neither blocks forever on a
// busy window. A listener saves a screenshot at a test's first failure.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (condition()) return true;
    // Unsigned subtraction stays right when the tick count wraps to zero. The condition is tested
    // before the clock, so a timeout of 0 still gives it one try.
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(10);
  }
}

// ---- processes -------------------------------------------------------------

Process::~Process() {
  if (process_) CloseHandle(process_);
}

bool Process::Started(const PROCESS_INFORMATION& started) {
  // The thread handle is not needed again; the process handle is kept until the destructor closes
  // it.
  CloseHandle(started.hThread);
  process_ = started.hProcess;
  id_ = started.dwProcessId;
  // Gives the new process up to five seconds to reach its message loop. The result is ignored, so
  // a slow start still counts as started.
  WaitForInputIdle(process_, 5000);
  return true;
}

bool Process::Start(const std::string& program, const std::string& arguments) {
  std::string commandLine = "\"" + program + "\" " + arguments;
  // CreateProcess takes a writable command line, and the wide version may modify it, hence a
  // terminated copy instead of the string's own buffer.
  std::vector<char> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back('\0');
  STARTUPINFOA si;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  return Started(pi);
}

bool Process::Start(const std::wstring& program, const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(L'\0');
  STARTUPINFOW si;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  return Started(pi);
}

bool Process::Running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

bool Process::WaitForExit(DWORD* exitCode, DWORD timeoutMs) {
  // On a timeout, or when nothing was started, exitCode is left untouched.
  if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return false;
  GetExitCodeProcess(process_, exitCode);
  return true;
}

void Process::Kill() {
  if (Running()) {
    TerminateProcess(process_, 99);
    // TerminateProcess only begins the termination, so wait until the process is really gone.
    WaitForSingleObject(process_, 5000);
  }
}

// ---- windows ---------------------------------------------------------------

std::string Text(HWND window) {
  if (!window) return std::string();
  // Longer text is cut to 4095 characters; the zero fill keeps the buffer terminated.
  std::vector<char> buffer(4096, '\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                           SMTO_ABORTIFHUNG, 2000, &copied))
    return std::string();
  return std::string(buffer.data());
}

std::string ItemText(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }

bool SetItemText(HWND dialog, int id, const std::string& text) {
  HWND item = GetDlgItem(dialog, id);
  DWORD_PTR result = 0;
  // True means the control handled the message in time; its own answer in result is not looked at.
  return item && SendMessageTimeoutA(item, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                                     2000, &result);
}

bool IsVisible(HWND window) { return window && IsWindowVisible(window); }
bool IsEnabled(HWND window) { return window && IsWindowEnabled(window); }
bool ItemVisible(HWND dialog, int id) { return IsVisible(GetDlgItem(dialog, id)); }
bool ItemEnabled(HWND dialog, int id) { return IsEnabled(GetDlgItem(dialog, id)); }

int Alpha(HWND window) {
  // -1 stands for "no alpha to report", which keeps it apart from 0, a fully transparent layered
  // window.
  if (!(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED)) return -1;
  BYTE alpha = 0;
  DWORD flags = 0;
  if (!GetLayeredWindowAttributes(window, nullptr, &alpha, &flags)) return -1;
  return alpha;
}

namespace {

struct Search {
  DWORD pid;
  const char* className;
  std::function<bool(const std::string&)> title;
  bool hiddenToo;
  HWND found;
  std::function<bool(HWND)> accept;  // a further test of the window, when set
};

// A top-level window's title as the system keeps it: no message is sent, so a
// window whose thread is busy (waiting for a worker) does not hold the search up.
std::string StoredTitle(HWND window) {
  wchar_t wide[512] = {};
  const int n = InternalGetWindowText(window, wide, 512);
  if (n <= 0) return std::string();
  char narrow[1024] = {};
  // Given a length of n, the conversion writes no terminator. The zeroed buffer and the byte held
  // back supply it.
  WideCharToMultiByte(CP_ACP, 0, wide, n, narrow, sizeof narrow - 1, nullptr, nullptr);
  return narrow;
}

// Returning TRUE moves on to the next window and FALSE ends the enumeration, so the first window
// to pass every test wins. The tests that send no message come first, and only a candidate that
// passes them is contacted.
BOOL CALLBACK FindEach(HWND window, LPARAM p) {
  auto* s = reinterpret_cast<Search*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != s->pid) return TRUE;
  if (!s->hiddenToo && !IsWindowVisible(window)) return TRUE;
  char cls[64];
  if (!GetClassNameA(window, cls, sizeof cls) || std::string(cls) != s->className) return TRUE;
  if (!s->title(StoredTitle(window))) return TRUE;
  if (s->accept && !s->accept(window)) return TRUE;
  // Let the window's thread finish what it is doing: a dialog whose modal run
  // has just ended is on its way out and must not be found.
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
  if (!IsWindow(window)) return TRUE;
  s->found = window;
  return FALSE;
}

HWND Find(DWORD pid, const char* className, std::function<bool(const std::string&)> title, bool hiddenToo,
          std::function<bool(HWND)> accept = nullptr) {
  Search s{pid, className, std::move(title), hiddenToo, nullptr, std::move(accept)};
  // EnumWindows also returns FALSE when the callback stops it, so success is read from s.found
  // instead.
  EnumWindows(FindEach, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

}  // namespace

HWND FindWindowOf(DWORD pid, const char* className, const std::string& title) {
  // A single pass without waiting, hidden windows included.
  return Find(pid, className, [&](const std::string& t) { return t == title; }, true);
}

HWND WaitForWindow(DWORD pid, const char* className, const std::string& title, DWORD timeoutMs, bool hiddenToo,
                   const std::function<bool(HWND)>& accept) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = Find(pid, className, [&](const std::string& t) { return t == title; },
                                       hiddenToo, accept)) != nullptr; },
            timeoutMs);
  return found;
}

HWND WaitForDialog(DWORD pid, const std::string& prefix, DWORD timeoutMs) {
  HWND found = nullptr;
  WaitUntil([&] {
    // Only the start of the title has to match: "Prog" finds "Progress". A title shorter than the
    // prefix never matches.
    return (found = Find(pid, "#32770", [&](const std::string& t) { return t.compare(0, prefix.size(), prefix) == 0; },
                         false)) != nullptr;
  }, timeoutMs);
  return found;
}

bool Click(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  // Posted, because a handler that opens a modal box would hold a sent message until that box
  // closed. True means only that the command was queued. The command goes to the dialog itself, so
  // a missing or disabled button does not stop it.
  return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button)) != 0;
}

bool PressButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  // Unlike Click, this goes through the button control, and fails when there is none.
  return button && PostMessageA(button, BM_CLICK, 0, 0) != 0;
}

int CheckState(HWND dialog, int id) {
  DWORD_PTR state = 0;
  // -1 covers both a missing control and one that does not reply within two seconds.
  if (!SendMessageTimeoutA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &state)) return -1;
  return static_cast<int>(state);
}

bool PressKey(HWND dialog, WPARAM key) {
  GUITHREADINFO info;
  ZeroMemory(&info, sizeof info);
  info.cbSize = sizeof info;
  HWND target = dialog;
  // Keys go to the control with the focus, as real typing would, or to the dialog when nothing has
  // it.
  if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus) target = info.hwndFocus;
  // The low 1 is the repeat count; the two top bits of the key-up value mark a key that was down
  // and is now released.
  return PostMessageA(target, WM_KEYDOWN, key, 1) && PostMessageA(target, WM_KEYUP, key, 0xC0000001);
}

namespace {

bool SendMouse(int x, int y, DWORD flags) {
  INPUT input;
  ZeroMemory(&input, sizeof input);
  input.type = INPUT_MOUSE;
  // Absolute coordinates are in 0..65535 over the primary screen.
  input.mi.dx = static_cast<LONG>((x * 65536LL + GetSystemMetrics(SM_CXSCREEN) - 1) / GetSystemMetrics(SM_CXSCREEN));
  // Rounds up so that the system's division lands on the same pixel. With a height of 768, y = 100
  // gives 8534, which maps back to 100; rounding down to 8533 would give 99.
  input.mi.dy = static_cast<LONG>((y * 65536LL + GetSystemMetrics(SM_CYSCREEN) - 1) / GetSystemMetrics(SM_CYSCREEN));
  // The move flag is added to button events too, so the pointer goes to the point and the button
  // changes in one input.
  input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  return SendInput(1, &input, sizeof input) == 1;
}

}  // namespace

bool MouseDown(int x, int y) { return SendMouse(x, y, MOUSEEVENTF_LEFTDOWN); }
bool MouseMove(int x, int y) { return SendMouse(x, y, 0); }
bool MouseUp(int x, int y) { return SendMouse(x, y, MOUSEEVENTF_LEFTUP); }

POINT CaptionPoint(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  POINT p;
  // A third of the way across keeps clear of the icon at the left end and the buttons at the
  // right: edges at 100 and 400 give 200.
  p.x = r.left + (r.right - r.left) / 3;
  p.y = r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  return p;
}

bool AnswerMessageBox(DWORD pid, const std::string& caption, const std::string& text, int button, DWORD timeoutMs,
                      std::string* seen) {
  HWND box = nullptr;
  bool ok = WaitUntil([&] {
    // A message box, not another dialog with the same caption (the main window).
    box = Find(pid, "#32770", [&](const std::string& t) { return t == caption; }, false,
               [](HWND w) { return GetDlgItem(w, 0xFFFF) != nullptr; });
    if (!box) return false;
    std::string shown = ItemText(box, 0xFFFF);
    // Updated on each poll, so after a failure the caller can report the last text shown. It is
    // untouched if no box appeared.
    if (seen) *seen = shown;
    // A box with other text is left open, and polling goes on until the expected one shows.
    return shown == text;
  }, timeoutMs);
  return ok && Click(box, button);
}

// ---- screenshots -------------------------------------------------------------

bool SaveScreenshot(const std::string& path) {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info;
  ZeroMemory(&info, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A positive height stores rows bottom-up, the order a BMP file uses, so the bits can be written
  // unchanged.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    // GDI may batch drawing calls; the copy must be complete before the bits are read directly.
    GdiFlush();
    // Rows are padded to a multiple of four bytes: 1366 pixels take 4098 bytes, stored as 4100.
    const DWORD rowBytes = ((width * 3) + 3) & ~3u;
    const DWORD imageBytes = rowBytes * height;
    BITMAPFILEHEADER file;
    ZeroMemory(&file, sizeof file);
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + imageBytes;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      ok = std::fwrite(&file, sizeof file, 1, f) == 1 && std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, f) == 1 &&
           std::fwrite(bits, 1, imageBytes, f) == imageBytes;
      // fclose comes first in the condition so the file is closed even after a failed write, and
      // its own failure counts too.
      ok = std::fclose(f) == 0 && ok;
    }
    // A bitmap must be deselected from its device context before it can be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok;
}

namespace {

// Taken at a test's first failure, while its windows still exist.
class ScreenshotOnFailure : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { taken_ = false; }
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (!result.failed() || taken_) return;
    // Set before the attempt, so later failures in the same test neither retry nor overwrite the
    // picture.
    taken_ = true;
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    const char* dir = std::getenv("DW_WINE_ARTIFACTS");
    std::string folder = dir ? dir : ".";
    // The artifacts folder is a Linux path; Wine maps it under Z:.
    if (!folder.empty() && folder[0] == '/') folder = "Z:" + folder;
    std::string path = folder + "/" + test.test_suite_name() + "." + test.name() + ".bmp";
    if (SaveScreenshot(path)) std::printf("screenshot: %s\n", path.c_str());
  }
  bool taken_ = false;
};

}  // namespace

// The listener list takes ownership of the object and deletes it.
void InstallScreenshotOnFailure() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ScreenshotOnFailure);
}

}  // namespace ui
}  // namespace dw
