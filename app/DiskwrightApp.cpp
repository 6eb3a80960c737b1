#include "DiskwrightApp.h"

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "DiskwrightDlg.h"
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
    checker.ForwardToOtherInstance(args.size() > 1 ? args[1] : std::string());
    SetMainWindow(nullptr);
  } else {
    dialog.DoModal();
  }
  return FALSE;
}

CDiskwrightApp theApp;

}  // namespace dw

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return dw::AfxWinMain(instance); }
