// SPDX-License-Identifier: MIT
// Test program: runs a job through the programs' job runner whose statuses
// come from outside: the job sets the transfer state from the command line,
// sets the event "DiskwrightProgressHostReady.<process id>" and ends without
// a status; the test then posts the job status messages to the runner's
// status window (the progress window's owner). The command line: <kind
// text> <kB copied> <rate text> <percent> [<retry sectors> <retry pass>
// <retry passes> [<verifying>]]. With the single argument --failure-then-wait the job
// instead shows a failure box, sets the event once it is answered, waits for
// the event "DiskwrightProgressHostGo.<process id>" and ends as failed.
// Exit code: the runner's result.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "JobEvents.h"
#include "JobRunner.h"
#include "RunnerBoxes.h"
#include "WinApp.h"
#include "WindowMessages.h"

namespace dw {
namespace {

HANDLE g_ready = nullptr;
HANDLE g_go = nullptr;

JobOutcome FailThenWait(JobKind kind, JobEnvironment&, JobEvents& events, const JobDescription&) {
  events.ShowMessage(0, "The job failed", MsgIcon::Stop, MsgButtons::Ok);
  SetEvent(g_ready);
  WaitForSingleObject(g_go, INFINITE);
  return PostJobOutcome(events, kind, JobOutcome::Failed);
}

JobOutcome SetStateFromCommandLine(JobKind, JobEnvironment&, JobEvents& events, const JobDescription&) {
  TransferState& state = events.Transfer();
  if (__argc >= 5) {
    state.SetKindText(__argv[1]);
    state.kBCopied = static_cast<uint32_t>(std::atoi(__argv[2]));
    state.SetRateText(__argv[3]);
    state.percent = std::atoi(__argv[4]);
  }
  if (__argc >= 8) {
    state.retrySectors = std::atoi(__argv[5]);
    state.retryPass = std::atoi(__argv[6]);
    state.retryPasses = std::atoi(__argv[7]);
  }
  if (__argc >= 9) state.verifying = std::atoi(__argv[8]);
  SetEvent(g_ready);
  return JobOutcome::Cancelled;
}

class CProgressHostApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    char name[64];
    std::snprintf(name, sizeof name, "DiskwrightProgressHostReady.%lu", GetCurrentProcessId());
    g_ready = CreateEventA(nullptr, TRUE, FALSE, name);
    std::snprintf(name, sizeof name, "DiskwrightProgressHostGo.%lu", GetCurrentProcessId());
    g_go = CreateEventA(nullptr, TRUE, FALSE, name);
    const bool failure = __argc == 2 && std::string(__argv[1]) == "--failure-then-wait";
    JobEnvironment platform;
    test::RunnerBoxes boxes;
    CJobRunner runner(platform, boxes, failure ? FailThenWait : SetStateFromCommandLine);
    boxes.runner = &runner;
    result_ = static_cast<int>(runner.Run(JobKind::Read, JobDescription()));
    // A status that arrives after the window has gone is ignored.
    PostMessageA(runner.StatusWindow(), WM_READ_JOB_STATUS, JOB_PROGRESS, 0);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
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
