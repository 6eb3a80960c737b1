// SPDX-License-Identifier: MIT
// diskwright on a Linux terminal: the owner of the transfer state and of the
// jobs, in place of the Windows main window. Message boxes become lines on
// standard error, the progress window a live line; Ctrl-C, SIGTERM and
// SIGHUP are Cancel. The exit status tells a script how the run ended.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "JobDescription.h"
#include "JobOutcome.h"
#include "JobOwner.h"
#include "LinuxOptions.h"
#include "MediaTable.h"
#include "Settings.h"
#include "Sha256.h"

namespace dw {

class DriveLock;

// Exit statuses of the Linux program.
enum ExitStatus {
  EXIT_DONE = 0,              // done exactly: the image or the disk holds what was read or written
  EXIT_FAILED = 1,            // the transfer had begun and failed
  EXIT_USAGE = 2,             // the command line is wrong; nothing was touched
  EXIT_DONE_WITH_LOSSES = 3,  // an emergency read completed with unreadable sectors saved as zeros
  EXIT_REFUSED = 4,           // refused: nothing on the disk or in the image changed
  EXIT_SIGNALLED = 128,       // plus the signal's number: cancelled by that signal
};

// The exit status of a job that ended with `outcome`; a cancel is told by
// the signal that asked for it.
int ExitStatusFor(JobOutcome outcome, int cancelSignal);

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
  void OnSectorData(const unsigned char* bytes, size_t count) override { sha_.Update(bytes, count); }

 private:
  enum ProgressResult { PROGRESS_DONE = 0, PROGRESS_FAILED = 1, PROGRESS_INTERRUPTED = 3 };
  using JobThread = JobOutcome (*)(JobOwner& owner, const JobDescription& job);

  int OpenWriteImage(const std::string& path);
  int RunCommandLine(const LinuxCommandLine& line);
  void ApplyOptions(const LinuxCommandLine& line);
  int CheckStubForRead(const std::string& path);
  void ShowImageDescription(const std::string& path);
  int OnStartRead();
  int OnStartWrite();
  int OnStartCompare();
  int ShowImageInfo(const std::string& path, bool json);
  void ShowCompareVerdict();
  SectorAddress ComparedAddress() const;
  int OpenJobRecord();
  int FinishJobRecord(const std::vector<std::string>& args, int status);
  std::string VerifyResult() const;
  std::string CompareResult() const;
  int ClaimDrive(const std::string& imagePath, int sameFileId, DriveLock& lock);
  int ClaimImage(DriveLock& imageLock);
  int RefusedOrCancelled();
  JobDescription DescribeJob() const;
  int RunJob(JobThread thread, unsigned statusMessage, int statusTextId);
  int RunProgress(unsigned statusMessage, int statusTextId);
  int ReportOutcome(JobOutcome outcome, unsigned statusMessage);
  void ShowProgressLine(int statusTextId, bool final);
  std::string TimeLeftText(int percent, bool verifying);
  void ShowClosingLine(unsigned statusMessage);
  void ClearProgressLine();
  void ShowUsageError(const std::string& error);
  std::string DriveText();

  // The choices the job is described from: no stored settings on Linux,
  // the command line decides.
  Settings settings_;
  bool verify_ = false;
  bool resume_ = false;  // read only the sectors the image's map marks unreadable
  std::string imagePath_;
  int compressed_ = 0;
  int imageSectorsPerTrack_ = 0;
  std::string description_;
  std::string imageDescription_;  // a write's or a compare's image: its trailer's text
  LinuxCommandLine::Kind kind_ = LinuxCommandLine::READ;
  bool verifyAsked_ = false;  // a write was to verify (--no-verify not given)

  // --log: the file the job record is appended to, opened before the job.
  std::string logPath_;
  int logFd_ = -1;
  long long recordStart_ = 0;  // wall clock, seconds since the epoch
  std::chrono::steady_clock::time_point recordTimer_;

  CSha256 sha_;          // of the job's sector area, as the job hands it over
  std::string digest_;   // its hex digest once the job is done
  JobOutcome lastOutcome_ = JobOutcome::Refused;  // of the job the run started, if any

  TransferState state_;
  JobOutcome outcome_ = JobOutcome::Failed;  // written by the worker, read after it has ended
  std::mutex queueMutex_;
  std::condition_variable queueSignal_;
  std::deque<int> statuses_;
  std::mutex outputMutex_;  // message lines and the progress line share stderr
  bool progressShown_ = false;
  int lastReportedDecile_ = -1;
  std::string lastReportedStatus_;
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
