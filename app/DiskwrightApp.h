// SPDX-License-Identifier: MIT
// The application object of diskwright: InitInstance runs the whole program
// (settings, the file-type question, the single-instance check and the main
// window as a modal dialog) and returns false, so no message loop follows.
#pragma once

#include <string>
#include <vector>

#include "InstanceChecker.h"
#include "ProgramVersion.h"
#include "WinApp.h"

namespace dw {

class CDiskwrightApp : public CWinApp {
 public:
  BOOL InitInstance() override;
  int ExitInstance() override { return exitCode_; }

 private:
  void CheckVersion();
  int ForwardToRunningInstance(CInstanceChecker& checker, const std::vector<std::string>& args);

  int exitCode_ = 0;
};

}  // namespace dw
