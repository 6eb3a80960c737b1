// diskwright on a Linux terminal: the owner of the transfer state and of the
// jobs, in place of the Windows main window. Message boxes become lines on
// standard error, the progress window a live line; Ctrl-C, SIGTERM and
// SIGHUP are Cancel. The exit status tells a script how the run ended.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "JobDescription.h"
#include "JobOutcome.h"
#include "JobOwner.h"
#include "Settings.h"

namespace dw {

class DriveLock;

// Exit statuses of the Linux program.
enum ExitStatus {
  EXIT_DONE = 0,         // the job ended done
  EXIT_FAILED = 1,       // the job failed
  EXIT_CANCELLED = 130,  // the job was cancelled (Ctrl-C or a terminating signal)
  EXIT_REFUSED = 255,    // the command line, the image or the drive was refused before a job, or the job refused its image
};

// The exit status of a job that ended with `outcome`.
int ExitStatusFor(JobOutcome outcome);

class ConsoleFrontEnd : public JobOwner {
 public:
  ConsoleFrontEnd();

  // Runs the program for its argument vector; returns the exit status.
  int Run(std::vector<std::string> args);

  // JobOwner
  void PostJobStatus(unsigned message, int status) override;
  TransferState& Transfer() override { return state_; }
  MsgAnswer ShowMessage(int id, const std::string& text, MsgIcon icon, MsgButtons buttons) override;

 private:
  enum ProgressResult { PROGRESS_DONE = 0, PROGRESS_FAILED = 1, PROGRESS_INTERRUPTED = 3 };
  using JobThread = JobOutcome (*)(JobOwner& owner, const JobDescription& job);

  int OpenWriteImage(const std::string& path);
  int RunCommandLine(const std::vector<std::string>& args);
  int CheckStubForRead(const std::string& path);
  void ShowImageDescription(const std::string& path);
  int OnStartRead();
  int OnStartWrite();
  int ClaimDrive(const std::string& imagePath, int sameFileId, DriveLock& lock);
  int RefusedOrCancelled();
  JobDescription DescribeJob() const;
  int RunJob(JobThread thread, unsigned statusMessage, int statusTextId);
  int RunProgress(unsigned statusMessage, int statusTextId);
  int ReportOutcome(JobOutcome outcome, unsigned statusMessage);
  void ShowProgressLine(int statusTextId, bool final);
  void ShowClosingLine(unsigned statusMessage);
  void ClearProgressLine();
  void ShowCommandLineHelp();
  std::string DriveText() const;

  // The choices the job is described from: no stored settings on Linux,
  // the command line decides.
  Settings settings_;
  bool verify_ = false;
  std::string imagePath_;
  int compressed_ = 0;
  int imageSectorsPerTrack_ = 0;
  std::string description_;

  TransferState state_;
  JobOutcome outcome_ = JobOutcome::Failed;  // written by the worker, read after it has ended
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

// The text of "diskwright --help": usage, switches, drive variables and
// exit statuses, one entry a line.
std::string UsageText();

}  // namespace dw
