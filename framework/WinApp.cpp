// SPDX-License-Identifier: MIT
#include "WinApp.h"

#include <process.h>

#include <vector>

namespace dw {

namespace {

CWinApp* g_app = nullptr;

struct ThreadStart {
  AFX_THREADPROC proc;
  void* param;
};

unsigned __stdcall ThreadEntry(void* p) {
  ThreadStart start = *static_cast<ThreadStart*>(p);
  delete static_cast<ThreadStart*>(p);
  return start.proc(start.param);
}

}  // namespace

CWinApp::CWinApp(const char* appName) : instance_(GetModuleHandleA(nullptr)) {
  g_app = this;
  if (appName) appName_ = appName;
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return FALSE; }

int CWinApp::Run() {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return ExitInstance();
}

int CWinApp::ExitInstance() { return exitCode_; }

CWinApp* AfxGetApp() { return g_app; }

HINSTANCE AfxGetResourceHandle() { return g_app ? g_app->Instance() : GetModuleHandleA(nullptr); }

int AfxWinMain(HINSTANCE instance) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  app->instance_ = instance;
  if (app->appName_.empty()) app->appName_ = LoadResString(AFX_IDS_APP_TITLE);
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}

bool LoadResString(UINT id, std::string* text) {
  text->clear();
  // LoadStringA cannot report a string's length, so grow until it fits.
  std::vector<char> buffer(256);
  for (;;) {
    int n = LoadStringA(AfxGetResourceHandle(), id, buffer.data(), static_cast<int>(buffer.size()));
    if (n <= 0) return false;
    if (static_cast<size_t>(n) < buffer.size() - 1) {
      text->assign(buffer.data(), static_cast<size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 4);
  }
}

std::string LoadResString(UINT id) {
  std::string text;
  LoadResString(id, &text);
  return text;
}

int AfxMessageBox(const std::string& text, UINT type) { return AfxMessageBox(GetActiveWindow(), text, type); }

int AfxMessageBox(HWND owner, const std::string& text, UINT type) {
  std::string caption = g_app ? g_app->AppName() : LoadResString(AFX_IDS_APP_TITLE);
  return MessageBoxA(owner, text.c_str(), caption.c_str(), type);
}

int AfxMessageBox(UINT textId, UINT type) { return AfxMessageBox(LoadResString(textId), type); }

bool AfxBeginThread(AFX_THREADPROC proc, void* param, int priority) {
  ThreadStart* start = new ThreadStart{proc, param};
  unsigned id = 0;
  uintptr_t handle = _beginthreadex(nullptr, 0, ThreadEntry, start, CREATE_SUSPENDED, &id);
  if (handle == 0) {
    delete start;
    return false;
  }
  HANDLE thread = reinterpret_cast<HANDLE>(handle);
  SetThreadPriority(thread, priority);
  ResumeThread(thread);
  CloseHandle(thread);
  return true;
}

void AfxEndThread(unsigned exitCode) {
  _endthreadex(exitCode);
  for (;;) {
  }
}

}  // namespace dw
