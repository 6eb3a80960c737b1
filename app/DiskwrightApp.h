// The application object of diskwright: InitInstance runs the whole program
// (settings, the file-type question, the single-instance check and the main
// window as a modal dialog) and returns false, so no message loop follows.
#pragma once

#include "WinApp.h"

namespace dw {

// The version that answers the file-type question once per installation.
constexpr const char* kProgramVersion = "1.5.2";

class CDiskwrightApp : public CWinApp {
 public:
  BOOL InitInstance() override;

 private:
  void CheckVersion();
};

}  // namespace dw
