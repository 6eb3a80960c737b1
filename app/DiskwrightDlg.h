// SPDX-License-Identifier: MIT
// The main window of diskwright (template 102): the Read Floppy and Write
// Floppy groups, the menu, the starter of the transfer jobs (through its job
// runner) and the receiver of dropped files and files forwarded by a second
// start. It also acts on the command line at the end of its initialisation.
//
// Messages (WindowProc):
//   WM_PAINT                  OnPaint: the two group bitmaps
//   WM_QUERYDRAGICON          the window icon
//   WM_DESTROY                OnDestroy: saves the window position
//   WM_DROPFILES              OnDropFiles: the first file becomes the image to write
//   WM_COPYDATA               OnCopyData: text forwarded by a second start (a
//                             file to choose, or with kForwardWrite one to write)
// Commands (OnCommand):
//   1001 / 1006               OnBrowseRead / OnBrowseWrite
//   1004 / 1007               OnStartRead / OnStartWrite
//   57665                     close the window
//   32775                     Commandline Help
//   57664                     OnAppAbout: the About box
//   32774                     OnSettings: the settings sheet
//   32771 / 32772 / 32773     update check, feedback form, communicator (modal)
//
// A job never shares state with the window: the runner (CJobRunner) gives
// the worker its own copy of the job's description, made from the window's
// choices and the settings at Start, and its own transfer state. While a
// Start handler asks its questions or runs its job, a file forwarded by a
// second start or dropped is kept and applied once the handler has returned.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "InstanceChecker.h"
#include "JobDescription.h"
#include "JobEnvironment.h"
#include "JobRunner.h"
#include "MyDialog.h"

namespace dw {

// dwData of a WM_COPYDATA whose text is an image to write at once (the shell's
// "Write Image to Floppy Disk" verb, started while a window is open); the
// answer is kForwardTaken, or kForwardBusy while the window runs a job or a
// command line.
constexpr ULONG_PTR kForwardWrite = 1;
constexpr LRESULT kForwardTaken = 1;
constexpr LRESULT kForwardBusy = 2;

// Name given to the start-up mutex.
constexpr const char* kStartupMutexName = "DW";

class CDiskwrightDlg : public CMyDialog, public JobEnvironment, public MessageSink {
 public:
  // What the user chose in the window (or the command line named): the
  // next job is described from these and the settings.
  struct JobChoices {
    std::string readImagePath;     // the image file a read creates
    std::string writeImagePath;    // the image file a write reads
    std::string description;       // text for a new image's trailer
    int compressed = 0;            // 1 for .imz and .exe, 0 for .img
    int imageSectorsPerTrack = 0;  // from the trailer of the image to write; 0 = none
    bool commandLineMode = false;
    bool resume = false;           // read only the sectors the read image's map marks unreadable
  };

  explicit CDiskwrightDlg(HWND parent = nullptr);
  ~CDiskwrightDlg() override;

  BOOL PreTranslateMessage(MSG* msg) override;
  bool WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnInitDialog() override;
  bool OnCommand(WORD id, WORD code, HWND control) override;

  CInstanceChecker& InstanceChecker() { return instanceChecker_; }

  // Command line (elements as the start-up code split them; 0 is the program).
  void SetArguments(const std::vector<std::string>& args) { args_ = args; }
  int ParseSwitches();
  int RunCommandLine();
  int OpenWriteImage(const std::string& path);
  // A batch's read of one disk into `image` with `description`, by the
  // Start handler (its questions included): the read's exit code, once its
  // worker has ended.
  int ReadForBatch(const std::string& image, const std::string& description);

  // Main-window operations shared with the start-up and the file dialogs.
  int CheckWriteExtension(const std::string& name);
  int CheckReadExtension(const std::string& name);
  int CheckFileOpens(const std::string& name);
  void SelectWriteImage(const std::string& path);
  void SelectReadImage(const std::string& path);
  void UpdateSaveFilterIndex(const std::string& name);

  void OnStartRead();
  void OnStartWrite();

  JobChoices& Choices() { return choices_; }

  // The last job's transfer state (its cancel flag among it).
  TransferState& Transfer() { return runner_.Transfer(); }
  // The window's messages and the jobs' (from their worker threads): a box
  // owned by the progress window while one is up.
  MsgAnswer Show(const Message& message) override;

  // Waits until the worker of the last job has ended.
  void WaitForWorker();

 protected:
  // Ends a command-line run through the standard exit routine (tests stop here instead).
  virtual void EndProcess(int exitCode);

 private:
  void DispatchCommandLine();
  void RestoreWindowPosition();
  void ShowImageDescription(const std::string& path);
  void OnBrowseRead();
  void OnBrowseWrite();
  void OnPaint();
  void OnDestroy();
  void OnDropFiles(HDROP drop);
  LRESULT OnCopyData(const COPYDATASTRUCT* data, bool* handled);
  void OnCommandLineHelp();
  void OnAppAbout();
  void OnSettings();
  void RunStartHandler(void (CDiskwrightDlg::*handler)());
  void StartRead();
  void StartWrite();
  void ApplyPendingForward();
  JobDescription DescribeJob(JobKind kind) const;
  void FinishJob(INT_PTR result);
  void ReportOutcome(JobOutcome outcome);
  void EndCommandLineRun(int exitCode);
  int CommandLineExitCode() const;
  LRESULT OnForwardedWrite(const std::string& path);

  // How the last Start handler ended, for a command-line run's exit code.
  enum class StartEnd { None, Refused, NotStarted, Cancelled, JobEnded };

  CInstanceChecker instanceChecker_;
  JobChoices choices_;
  std::vector<std::string> args_;
  int saveFilterIndex_ = 1;
  HICON icon_;
  HBITMAP readBitmap_;
  HBITMAP writeBitmap_;
  // Runs every job of the window; owner of every message box.
  CJobRunner runner_;
  // A Start handler runs (its questions or its job); forwarded text waits.
  bool starting_ = false;
  bool hasPendingForward_ = false;
  std::string pendingForward_;
  StartEnd startEnd_ = StartEnd::None;
};

// Draws `bitmap` at (x, y) of `dc` with white as the transparent colour.
void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y);

// Runs the Commandline Help box (template 145) modally.
void ShowCommandLineHelp(HWND owner);

}  // namespace dw
