// diskwright on a Linux terminal: the owner of the transfer state and of the
// jobs, in place of the Windows main window. Message boxes become lines on
// standard error, the progress window a live line, Ctrl-C is Cancel.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "JobOwner.h"

namespace dw {

class ConsoleFrontEnd : public JobOwner {
 public:
  ConsoleFrontEnd();

  // Runs the program for its argument vector; returns the exit code (0 or -1).
  int Run(const std::vector<std::string>& args);

  // JobOwner
  void PostJobStatus(unsigned message, int status) override;
  TransferState& Transfer() override { return state_; }
  MsgAnswer ShowMessage(int id, const std::string& text, MsgIcon icon, MsgButtons buttons) override;

 private:
  enum ProgressResult { PROGRESS_DONE = 0, PROGRESS_FAILED = 1, PROGRESS_CANCELLED = 2 };

  int OpenWriteImage(const std::string& path);
  int RunCommandLine(const std::vector<std::string>& args);
  void ShowImageDescription(const std::string& path);
  void OnStartRead();
  void OnStartWrite();
  template <typename ThreadProc>
  void RunJob(ThreadProc proc, unsigned statusMessage, int statusTextId);
  int RunProgress(unsigned statusMessage, int statusTextId);
  void ShowProgressLine(int statusTextId, bool final);
  void ClearProgressLine();
  void ShowCommandLineHelp();

  TransferState state_;
  std::mutex queueMutex_;
  std::condition_variable queueSignal_;
  std::deque<int> statuses_;
  std::mutex outputMutex_;  // message lines and the progress line share stderr
  bool progressShown_ = false;
  int lastReportedDecile_ = -1;
  std::string lastReportedLine_;
  bool stderrIsTerminal_;
  bool stdinIsTerminal_;
};

}  // namespace dw
