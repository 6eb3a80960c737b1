// SPDX-License-Identifier: MIT
#include "DiskwrightApp.h"

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "CommandLine.h"
#include "DiskwrightDlg.h"
#include "ExitCodes.h"
#include "FileTypes.h"
#include "Messages.h"
#include "Registry.h"
#include "SettingsStore.h"
#include "WinPlatformFlags.h"

namespace dw {

namespace {

std::vector<std::string> Arguments() {
  std::vector<std::string> args;
  for (int i = 0; i < __argc; ++i) args.emplace_back(__argv[i] ? __argv[i] : "");
  return args;
}

void StoreVersion() {
  CRegistry registry;
  registry.Create(HKEY_CURRENT_USER, kInfoKey);
  registry.WriteString("Version", kProgramVersion);
  registry.Close();
}

}  // namespace

// After a first installation or an upgrade: offer to bind .img and .imz.
void CDiskwrightApp::CheckVersion() {
  CRegistry registry;
  std::string version;
  registry.Create(HKEY_CURRENT_USER, kInfoKey);
  registry.ReadString("Version", &version, "0");
  registry.Close();
  if (version == kProgramVersion) return;
  if (AfxMessageBox(IDS_ASSIGN_FILE_TYPES, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    StoreVersion();
    return;
  }
  RegisterFileTypesFirstRun();
  StoreVersion();
  NotifyShellOfAssociations();
}

// A second start hands the first instance what it was started for: nothing,
// a file to choose (the open verb), or a file to write (the write verb,
// "/w <file>"). It runs no command-line job of its own: a job beside a
// running copy could use the same drive, so any other command line is
// refused. The exit code of the second start.
int CDiskwrightApp::ForwardToRunningInstance(CInstanceChecker& checker, const std::vector<std::string>& args) {
  const bool writeVerb = args.size() == 3 && IsSwitch(args[1], "/w");
  if (args.size() > 2 && !writeVerb) {
    checker.UnlockStartup();  // other starts need not wait for the answer
    AfxMessageBox(IDS_ALREADY_RUNNING, MB_OK | MB_ICONSTOP);
    return kExitRefused;
  }
  LRESULT answer = 0;
  if (!writeVerb) {
    checker.ForwardToOtherInstance(args.size() > 1 ? args[1] : std::string());
    return kExitDone;
  }
  checker.ForwardToOtherInstance(args[2], kForwardWrite, &answer);
  if (answer != kForwardBusy) return kExitDone;
  checker.UnlockStartup();
  AfxMessageBox(IDS_OTHER_INSTANCE_BUSY, MB_OK | MB_ICONSTOP);
  return kExitRefused;
}

BOOL CDiskwrightApp::InitInstance() {
  InitCommonControls();
  DetectWindowsFamily();
  LoadSettings();
  CheckVersion();

  const std::vector<std::string> args = Arguments();
  CDiskwrightDlg dialog;
  dialog.SetArguments(args);
  CInstanceChecker& checker = dialog.InstanceChecker();
  checker.LockStartup();
  if (checker.IsOtherInstanceRunning()) {
    exitCode_ = ForwardToRunningInstance(checker, args);
    SetMainWindow(nullptr);
  } else {
    dialog.DoModal();
  }
  return FALSE;
}

CDiskwrightApp theApp;

}  // namespace dw

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return dw::AfxWinMain(instance); }
