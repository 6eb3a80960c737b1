// SPDX-License-Identifier: MIT
// Test program: runs one job through the programs' job runner, with the
// progress window and real message boxes, on the platform's own device.
//   job_runner.exe read|write <drive> <image> [compressed]
// Exit code: the runner's result (0 done, 1 failed, 2 cancelled).
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>

#include "JobRunner.h"
#include "RunnerBoxes.h"
#include "Jobs.h"
#include "WinApp.h"
#include "WinPlatformFlags.h"

namespace dw {
namespace {

class CJobRunnerApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    DetectWindowsFamily();
    if (__argc < 4) return FALSE;
    const bool read = std::string(__argv[1]) == "read";
    JobDescription job;
    job.drive = __argv[2];
    job.imagePath = __argv[3];
    job.compressed = __argc > 4 && std::atoi(__argv[4]) != 0;
    JobEnvironment platform;
    test::RunnerBoxes boxes;
    CJobRunner runner(platform, boxes, RunFloppyJob);
    boxes.runner = &runner;
    result_ = static_cast<int>(runner.Run(read ? JobKind::Read : JobKind::Write, job));
    runner.WaitForWorker();
    return FALSE;
  }
  int ExitInstance() override { return result_; }

 private:
  int result_ = -1;
};

CJobRunnerApp theApp;

}  // namespace
}  // namespace dw

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return dw::AfxWinMain(instance); }
