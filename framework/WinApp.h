// SPDX-License-Identifier: MIT
// The application object and the services every window uses: the string
// table, message boxes captioned with the application title, worker threads.
#pragma once

#include <windows.h>

#include <string>

namespace dw {

// ID of the application title in every program's string table.
constexpr UINT AFX_IDS_APP_TITLE = 57344;

class CWinApp {
 public:
  // The one application object of the process; its name is the application
  // title from the string table unless one is given.
  explicit CWinApp(const char* appName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Runs the program; false ends it without a message loop.
  virtual BOOL InitInstance();
  // Message loop for programs whose InitInstance returned true.
  virtual int Run();
  virtual int ExitInstance();

  HINSTANCE Instance() const { return instance_; }
  const std::string& AppName() const { return appName_; }
  HWND MainWindow() const { return mainWindow_; }
  void SetMainWindow(HWND window) { mainWindow_ = window; }

 private:
  friend int AfxWinMain(HINSTANCE instance);
  HINSTANCE instance_;
  std::string appName_;
  HWND mainWindow_ = nullptr;
  int exitCode_ = 0;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetResourceHandle();
// The program's entry: InitInstance, then Run or ExitInstance. Called by WinMain.
int AfxWinMain(HINSTANCE instance);

// String `id` of the program's string table; false (and `text` empty) when none.
bool LoadResString(UINT id, std::string* text);
std::string LoadResString(UINT id);

// A message box captioned with the application title. The owner is the
// calling thread's active window (none on a worker thread).
int AfxMessageBox(const std::string& text, UINT type = MB_OK);
// The same owned by `owner` (none when nullptr), from any thread.
int AfxMessageBox(HWND owner, const std::string& text, UINT type);
int AfxMessageBox(UINT textId, UINT type = MB_OK);

// Worker threads. The procedure runs with `param`; the thread's handle is
// closed at once (the thread owns itself). False when it cannot start.
using AFX_THREADPROC = unsigned (*)(void* param);
bool AfxBeginThread(AFX_THREADPROC proc, void* param, int priority = THREAD_PRIORITY_NORMAL);
// Ends the calling worker thread at once (its stack objects are not destroyed:
// prefer returning from the procedure).
[[noreturn]] void AfxEndThread(unsigned exitCode);

}  // namespace dw
