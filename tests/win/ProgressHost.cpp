// SPDX-License-Identifier: MIT
// Test program: shows the progress window (template 130) owned by a hidden
// owner window that hands the job status messages posted to it to the
// window, as the main window does. The transfer state comes from the command
// line: <kind text> <kB copied> <rate text> <percent> [<retry sectors> <retry
// pass> <retry passes>]. Exit code: the modal result.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>

#include "JobOwner.h"
#include "Messages.h"
#include "ProgressDialog.h"
#include "WinApp.h"

namespace dw {
namespace {

const char* kOwnerClass = "DiskwrightTestOwner";
CProgressDialog* g_progress = nullptr;
TransferState g_transfer;

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_READ_JOB_STATUS:
      return g_progress ? g_progress->OnJobStatus(IDS_READING_FLOPPY, wParam, g_transfer) : 0;
    case WM_WRITE_JOB_STATUS:
      return g_progress ? g_progress->OnJobStatus(IDS_WRITING_FLOPPY, wParam, g_transfer) : 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

class CProgressHostApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    if (__argc >= 5) {
      g_transfer.SetKindText(__argv[1]);
      g_transfer.kBCopied = static_cast<uint32_t>(std::atoi(__argv[2]));
      g_transfer.SetRateText(__argv[3]);
      g_transfer.percent = std::atoi(__argv[4]);
    }
    if (__argc >= 8) {
      g_transfer.retrySectors = std::atoi(__argv[5]);
      g_transfer.retryPass = std::atoi(__argv[6]);
      g_transfer.retryPasses = std::atoi(__argv[7]);
    }
    WNDCLASSA wc;
    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = Instance();
    wc.lpszClassName = kOwnerClass;
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, kOwnerClass, "owner", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, Instance(), nullptr);
    CProgressDialog progress(owner);
    g_progress = &progress;
    result_ = static_cast<int>(progress.DoModal());
    g_progress = nullptr;
    // A status that arrives after the window has gone is ignored.
    PostMessageA(owner, WM_READ_JOB_STATUS, JOB_PROGRESS, 0);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    DestroyWindow(owner);
    return FALSE;
  }
  int ExitInstance() override { return result_; }

 private:
  int result_ = -1;
};

CProgressHostApp theApp;

}  // namespace
}  // namespace dw

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return dw::AfxWinMain(instance); }
