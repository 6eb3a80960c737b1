// SPDX-License-Identifier: MIT
// The "Create Floppy" window (template 102): instructions, the image's
// description, and one write of the image behind the program to a floppy.
//
// Messages handled here (the rest go to CMyDialog):
//   WM_INITDIALOG          OnInitDialog
//   WM_COMMAND 1000/IDOK   OnCreateFloppy
// The write runs through the job runner (CJobRunner), which words its
// messages here (Show).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "InstanceChecker.h"
#include "JobDescription.h"
#include "JobEnvironment.h"
#include "JobOutcome.h"
#include "JobRunner.h"
#include "MyDialog.h"
#include "OwnFile.h"

namespace dw {

class CDiskhatchDlg : public CMyDialog, public JobEnvironment, public MessageSink {
 public:
  // `args`: the argument vector; `image`: the program's own file.
  CDiskhatchDlg(const std::vector<std::string>& args, const OwnFile& image);
  CDiskhatchDlg(const std::vector<std::string>& args, const std::string& imagePath)
      : CDiskhatchDlg(args, OwnFile(imagePath)) {}
  // Out of line: the one copy of it and of its thunks (PE has no comdat per thunk).
  ~CDiskhatchDlg() override;

  BOOL OnInitDialog() override;
  bool OnCommand(WORD id, WORD code, HWND control) override;

  // IDS_HATCH_CONFIRM_OVERWRITE_DISK, then one write with the progress window, its outcome, and
  // the end of the program.
  void OnCreateFloppy();

  // JobEnvironment, and the wording of the job's messages (called from the
  // job thread).
  MsgAnswer Show(const Message& message) override;
  std::unique_ptr<FloppyDevice> CreateDevice(const std::string& drive) override;
  FILE* OpenImageInput() override { return image_.Open(); }

  CInstanceChecker& InstanceChecker() { return instanceChecker_; }
  const std::string& TargetDrive() const { return targetDrive_; }
  const std::string& Description() const { return description_; }
  int32_t TrailerSectorsPerTrack() const { return trailerSectorsPerTrack_; }

 protected:
  // The platform's device for the drive; tests put their own behind it.
  virtual std::unique_ptr<FloppyDevice> CreateDriveDevice(const std::string& drive);
  // Ends the process at once (started from a floppy).
  virtual void EndProcess(int exitCode);
  // Shows one message box of diskhatch.
  virtual MsgAnswer ShowMessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons);

 private:
  class RecordingDevice;
  JobDescription DescribeJob() const;
  void ReportOutcome(JobOutcome outcome);

  std::vector<std::string> args_;
  OwnFile image_;
  std::string imagePath_;  // its name in the system code page
  std::string targetDrive_ = "A:";
  std::string description_;
  int32_t trailerSectorsPerTrack_ = 0;
  CJobRunner runner_;  // runs the write, owner of its message boxes
  CInstanceChecker instanceChecker_;
  HICON icon_ = nullptr;
  uint32_t lastWriteError_ = 0;  // written and read on the job thread only
};

}  // namespace dw
