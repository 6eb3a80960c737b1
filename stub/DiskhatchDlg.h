// SPDX-License-Identifier: MIT
// The "Create Floppy" window (template 102): instructions, the image's
// description, and one write of the image behind the program to a floppy.
//
// Messages handled here (the rest go to CMyDialog):
//   WM_INITDIALOG          OnInitDialog
//   WM_COMMAND 1000/IDOK   OnCreateFloppy
//   WM_WRITE_JOB_STATUS    OnWriteJobStatus (from the job thread)
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "InstanceChecker.h"
#include "JobDescription.h"
#include "JobMessageOwner.h"
#include "JobOutcome.h"
#include "JobOwner.h"
#include "MyDialog.h"
#include "OwnFile.h"
#include "ProgressDialog.h"

namespace dw {

// Template and control IDs of diskhatch's progress window (129).
ProgressLayout HatchProgressLayout();

class CDiskhatchDlg : public CMyDialog, public JobOwner {
 public:
  // `args`: the argument vector; `image`: the program's own file.
  CDiskhatchDlg(const std::vector<std::string>& args, const OwnFile& image);
  CDiskhatchDlg(const std::vector<std::string>& args, const std::string& imagePath)
      : CDiskhatchDlg(args, OwnFile(imagePath)) {}
  ~CDiskhatchDlg() override;

  BOOL OnInitDialog() override;
  bool WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  bool OnCommand(WORD id, WORD code, HWND control) override;

  // Question 9, then one write with the progress window, its outcome, and
  // the end of the program.
  void OnCreateFloppy();
  LRESULT OnWriteJobStatus(WPARAM status);

  // JobOwner (called from the job thread).
  void PostJobStatus(unsigned message, int status) override;
  TransferState& Transfer() override { return transfer_; }
  MsgAnswer ShowMessage(int id, const std::string& text, MsgIcon icon, MsgButtons buttons) override;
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
  static unsigned JobThread(void* dialog);
  void WaitForWorker();
  JobDescription DescribeJob() const;
  void ReportOutcome(JobOutcome outcome);

  std::vector<std::string> args_;
  OwnFile image_;
  std::string imagePath_;  // its name in the system code page
  std::string targetDrive_ = "A:";
  std::string description_;
  int32_t trailerSectorsPerTrack_ = 0;
  TransferState transfer_;
  JobDescription job_;                        // of the running job; set while no worker runs
  JobOutcome outcome_ = JobOutcome::Failed;  // written by the worker, read after it has ended
  CProgressDialog* progress_ = nullptr;
  CJobMessageOwner jobMessages_;  // owner of the job's message boxes
  CInstanceChecker instanceChecker_;
  HICON icon_ = nullptr;
  HANDLE workerDone_;
  uint32_t lastWriteError_ = 0;  // written and read on the job thread only
};

}  // namespace dw
