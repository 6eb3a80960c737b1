// SPDX-License-Identifier: MIT
// The settings page "General" (template 147): the seven settings as check
// boxes, the retry passes of emergency reads as a number (0 to 99, with up and
// down arrows), and two boxes that bind the .img and .imz file types to the
// program.
// Every value is taken when the page is built (settings from memory, file
// types from the registry); OK stores the settings and registers or
// unregisters only the types whose box changed. Each box has a tooltip.
#pragma once

#include "MyPropertySheet.h"

namespace dw {

class CSettingsOne : public CMyPropertyPage {
 public:
  CSettingsOne();
  ~CSettingsOne() override;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  int emergency_;
  int useBDrive_;
  int suppress_;
  int sound_;
  int compatible_;
  int registerImg_;
  int registerImz_;
  int windowFx_;
  int verify_;
  int retries_;
  int imgRegisteredAtStart_;
  int imzRegisteredAtStart_;
};

// The Settings command of the main window: the sheet "Settings" with its one
// page, without Apply Now and Help, run modally over `owner`.
INT_PTR RunSettingsSheet(HWND owner);

}  // namespace dw
