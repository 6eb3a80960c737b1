// Entry of diskwright.exe. Until the main window exists, this start-up runs
// one job named on the command line ("/r <image>" or "/w <image>" with the
// usual switches) with the progress window, and ends with 0 (the job's Start
// handler ran) or -1 (no job named, or the image was refused).
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "CommandLine.h"
#include "DescriptionTrailer.h"
#include "ImageNameChecks.h"
#include "JobHost.h"
#include "SettingsStore.h"
#include "StartChecks.h"
#include "WinApp.h"
#include "WinPlatformFlags.h"

namespace dw {

namespace {

std::vector<std::string> Arguments() {
  std::vector<std::string> args;
  for (int i = 0; i < __argc; ++i) args.emplace_back(__argv[i]);
  return args;
}

class CDiskwrightApp : public CWinApp {
 public:
  BOOL InitInstance() override;
  int ExitInstance() override { return exitCode_; }

 private:
  int RunCommandLine(const std::vector<std::string>& args);
  int exitCode_ = 0;
};

int CDiskwrightApp::RunCommandLine(const std::vector<std::string>& args) {
  CJobHost host;
  TransferState& transfer = host.Transfer();
  ResetForCommandLine(g_settings);
  if (ParseSwitches(args, g_settings, &transfer.description) != 0) return -1;
  CommandLineJob job = FindCommandLineJob(args);
  transfer.commandLineMode = true;
  if (job.kind == JobSwitch::Read) {
    if (CheckReadExtension(job.imagePath, &transfer.compressed, host) != 0) return -1;
    transfer.readImagePath = job.imagePath;
    if (CheckStartRead(transfer.readImagePath, g_settings, host) != 0) return 0;
  } else if (job.kind == JobSwitch::Write) {
    if (CheckWriteExtension(job.imagePath, &transfer.compressed, host) != 0) return -1;
    if (CheckFileOpens(job.imagePath, host) != 0) return -1;
    transfer.writeImagePath = job.imagePath;
    std::string description;
    ReadDescriptionTrailer(job.imagePath, &description, &transfer.imageSectorsPerTrack, host);
    if (CheckStartWrite(transfer.writeImagePath, g_settings, host) != 0) return 0;
  } else {
    return -1;
  }
  INT_PTR result = host.RunJob(job.kind == JobSwitch::Read ? JobKind::Read : JobKind::Write);
  if (result == kProgressCancelled) ShowCancelled(host);
  host.WaitForWorker();
  return 0;
}

BOOL CDiskwrightApp::InitInstance() {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  DetectWindowsFamily();
  LoadSettings();
  exitCode_ = RunCommandLine(Arguments());
  return FALSE;
}

CDiskwrightApp theApp;

}  // namespace

}  // namespace dw

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return dw::AfxWinMain(instance); }
