// diskwright on a Linux terminal: the owner of the transfer state and of the
// jobs, in place of the Windows main window. Message boxes become lines on
// standard error, the progress window a live line; Ctrl-C, SIGTERM and
// SIGHUP are Cancel. The exit status tells a script how the run ended.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "JobOwner.h"
#include "LinuxOptions.h"

namespace dw {

class DriveLock;

// Exit statuses of the Linux program.
enum ExitStatus {
  EXIT_DONE = 0,         // the job ended done
  EXIT_FAILED = 1,       // the job failed
  EXIT_USAGE = 2,        // the command line is wrong; nothing was touched
  EXIT_CANCELLED = 130,  // the job was cancelled (Ctrl-C or a terminating signal)
  EXIT_REFUSED = 255,    // the image or the drive was refused before a job
};

// One line of the exit-status table of the help text and the manual.
struct ExitStatusText {
  const char* status;
  const char* text;
};
const std::vector<ExitStatusText>& ExitStatusTexts();

class ConsoleFrontEnd : public JobOwner {
 public:
  ConsoleFrontEnd();

  // Runs the program for its argument vector; returns the exit status.
  int Run(std::vector<std::string> args);

  // JobOwner
  void PostJobStatus(unsigned message, int status) override;
  TransferState& Transfer() override { return state_; }
  MsgAnswer ShowMessage(int id, const std::string& text, MsgIcon icon, MsgButtons buttons) override;
  std::string DriveDisplayName(const std::string& drive) override;
  std::string DeviceErrorReason(uint32_t code) override;
  std::string DeviceAccessHint(const std::string& drive, uint32_t code) override;

 private:
  enum ProgressResult { PROGRESS_DONE = 0, PROGRESS_FAILED = 1, PROGRESS_CANCELLED = 2, PROGRESS_INTERRUPTED = 3 };

  int OpenWriteImage(const std::string& path);
  int RunCommandLine(const LinuxCommandLine& line);
  void ApplyOptions(const LinuxCommandLine& line);
  int CheckStubForRead(const std::string& path);
  void ShowImageDescription(const std::string& path);
  int OnStartRead();
  int OnStartWrite();
  int ClaimDrive(const std::string& imagePath, int sameFileId, DriveLock& lock);
  int RefusedOrCancelled();
  template <typename ThreadProc>
  int RunJob(ThreadProc proc, unsigned statusMessage, int statusTextId);
  int RunProgress(unsigned statusMessage, int statusTextId);
  int OutcomeAfterCancel(int statusTextId);
  void ShowProgressLine(int statusTextId, bool final);
  std::string TimeLeftText(int percent, bool verifying);
  void ShowClosingLine(unsigned statusMessage);
  void ClearProgressLine();
  void ShowUsageError(const std::string& error);
  std::string DriveText();

  TransferState state_;
  std::mutex queueMutex_;
  std::condition_variable queueSignal_;
  std::deque<int> statuses_;
  std::mutex outputMutex_;  // message lines and the progress line share stderr
  bool progressShown_ = false;
  std::atomic<bool> imageRefused_{false};  // the job refused its image (shown from the worker)
  int lastReportedDecile_ = -1;
  std::string lastReportedLine_;
  std::chrono::steady_clock::time_point timingStart_;  // of the transfer the progress counts
  bool timingVerify_ = false;
  bool replaceWithoutAsking_ = false;  // --replace: the replace questions are answered Yes
  bool quiet_ = false;                 // --quiet: no progress lines
  bool stderrIsTerminal_;
  bool stdinIsTerminal_;
};

// `text` with its control characters (C0, DEL, C1 as UTF-8) and its
// backslashes shown as escapes (\x1b, \u009b, \\), for a terminal.
std::string EscapeControlCharacters(const std::string& text);

// The text of "diskwright --help": usage, options, drive variables and
// exit statuses, one entry a line.
std::string UsageText();

}  // namespace dw
