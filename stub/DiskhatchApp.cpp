// SPDX-License-Identifier: MIT
// diskhatch's application object: the start-up of the self-extracting stub.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "DiskhatchDlg.h"
#include "Platform.h"
#include "WinApp.h"
#include "WinPlatformFlags.h"

namespace dw {

class CDiskhatchApp : public CWinApp {
 public:
  BOOL InitInstance() override;
};

BOOL CDiskhatchApp::InitInstance() {
  InitCommonControls();
  DetectWindowsFamily();

  std::vector<std::string> args;
  for (int i = 0; i < __argc; ++i) args.emplace_back(__argv[i] ? __argv[i] : "");
  // The program's own file as the system knows it: an argument vector may
  // name it without its folder or its ".exe".
  CDiskhatchDlg dialog(args, OwnFile::OfThisProgram());
  CInstanceChecker& checker = dialog.InstanceChecker();
  checker.LockStartup();
  if (checker.IsOtherInstanceRunning()) {
    checker.ForwardToOtherInstance(std::string());
    return FALSE;
  }
  dialog.DoModal();
  return FALSE;
}

CDiskhatchApp theApp;

}  // namespace dw

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return dw::AfxWinMain(instance); }
