#include "ConsoleFrontEnd.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "CommandLine.h"
#include "Containers.h"
#include "DescriptionTrailer.h"
#include "DriveLock.h"
#include "FileNames.h"
#include "ImageNameChecks.h"
#include "Jobs.h"
#include "LinuxFloppyDevice.h"
#include "Messages.h"
#include "ProgramVersion.h"
#include "StartChecks.h"

namespace dw {

namespace {

// Set by SIGINT, SIGTERM and SIGHUP alike: each is Cancel.
volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

constexpr int kCancelSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kCancelSignalCount = sizeof kCancelSignals / sizeof kCancelSignals[0];

// The cancel signals for the whole run. SIGPIPE is ignored: a closed
// standard error (diskwright ... 2>&1 | head -1) must not kill a job
// halfway; the lines that cannot be written are lost, the job goes on.
class SignalHandlers {
 public:
  SignalHandlers() {
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kCancelSignalCount; ++i) sigaction(kCancelSignals[i], &action, &previous_[i]);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previousPipe_);
  }
  ~SignalHandlers() {
    for (size_t i = 0; i < kCancelSignalCount; ++i) sigaction(kCancelSignals[i], &previous_[i], nullptr);
    sigaction(SIGPIPE, &previousPipe_, nullptr);
  }
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

 private:
  struct sigaction previous_[kCancelSignalCount];
  struct sigaction previousPipe_;
};

// Threads started while this is alive (the job's worker and its helpers)
// never take the cancel signals: they reach the thread that waits for the
// job, and no transfer of the worker is interrupted.
class CancelSignalsBlocked {
 public:
  CancelSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kCancelSignals) sigaddset(&set, signal);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~CancelSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  CancelSignalsBlocked(const CancelSignalsBlocked&) = delete;
  CancelSignalsBlocked& operator=(const CancelSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// "/v" (any case) among the arguments, except as the text of "/d", "/w" or
// "/r": verify after a write. Taken out before the shared grammar sees the
// command line, which stays that of the Windows program.
bool TakeVerifySwitch(std::vector<std::string>& args) {
  bool found = false;
  for (size_t i = 1; i < args.size();) {
    if (IsSwitch(args[i], "/v")) {
      args.erase(args.begin() + static_cast<long>(i));
      found = true;
    } else if ((IsSwitch(args[i], "/d") || IsSwitch(args[i], "/w") || IsSwitch(args[i], "/r")) &&
               i + 1 < args.size()) {
      i += 2;
    } else {
      ++i;
    }
  }
  return found;
}

// One line typed on standard input, or false at its end and when a cancel
// signal arrives. The flag is polled, so a signal that comes just before the
// wait begins is not lost.
bool ReadAnswerLine(std::string* answer) {
  for (;;) {
    if (g_interrupted) return false;
    struct pollfd ready = {STDIN_FILENO, POLLIN, 0};
    const int n = poll(&ready, 1, 100);
    if (n < 0 && errno != EINTR) return false;
    if (n <= 0) continue;
    char c;
    const ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return !answer->empty();
    if (c == '\n') return true;
    *answer += c;
  }
}

// The lines after the version in --version.
constexpr const char* kVersionNotice =
    "Copyright (C) 2026 Morvane Software and contributors\n"
    "License MIT: <https://opensource.org/license/mit>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

bool IsHelpRequest(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "/?"; }

// One of the program's switches. On Linux an absolute path begins with "/"
// too: a lone argument that is no switch names an image.
bool IsKnownSwitch(const std::string& arg) {
  for (const char* name : {"/r", "/w", "/d", "/b", "/f", "/s", "/e", "/c", "/v"})
    if (IsSwitch(arg, name)) return true;
  return false;
}

const char* IconKind(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Stop:
      return "stop";
    case MsgIcon::Question:
      return "question";
    case MsgIcon::Exclamation:
      return "exclamation";
    case MsgIcon::Information:
      return "information";
  }
  return "";
}

// Tabs of the help texts line up in the dialog; on a terminal the text after
// them starts in one column.
std::string ExpandHelpTabs(const std::string& line) {
  const size_t column = 24;
  size_t tab = line.find('\t');
  if (tab == std::string::npos) return line;
  std::string head = line.substr(0, tab);
  std::string rest = line.substr(line.find_first_not_of('\t', tab));
  if (head.size() + 1 < column) head.resize(column, ' ');
  else head += ' ';
  return head + rest;
}

}  // namespace

std::string UsageText() {
  const std::vector<std::string>& lines = CommandLineHelpLines();
  std::string text =
      "Usage: diskwright /r <imagefile> [switches]   read the floppy into imagefile\n"
      "       diskwright /w <imagefile> [switches]   write imagefile to the floppy\n"
      "       diskwright <imagefile>                 show the description of imagefile\n"
      "       diskwright --help | -h | /?            show this help\n"
      "       diskwright --version                   show the version\n"
      "\nSwitches:\n";
  for (size_t i = 1; i + 1 < lines.size(); ++i) text += "  " + ExpandHelpTabs(lines[i]) + "\n";
  text += "  " + ExpandHelpTabs("/v\t\t\tVerify the floppy after writing it") + "\n";
  text += "\n" + lines.back() + "\n";
  text +=
      "\nDrives:\n"
      "  DISKWRIGHT_DRIVE_A      device or image file of drive A: (default /dev/fd0)\n"
      "  DISKWRIGHT_DRIVE_B      device or image file of drive B: (default /dev/fd1)\n"
      "\nExit status:\n"
      "  0       the job ended done; one closing line on standard error says what was done\n"
      "  1       the job failed; its message says why\n"
      "  130     the job was cancelled (Ctrl-C, SIGTERM or SIGHUP); no partial image is left\n"
      "  255     the command line, the image or the drive was refused before a job\n";
  return text;
}

int ExitStatusFor(JobOutcome outcome) {
  switch (outcome) {
    case JobOutcome::Done:
    case JobOutcome::DoneWithLosses:
      return EXIT_DONE;
    case JobOutcome::Refused:
      return EXIT_REFUSED;
    case JobOutcome::Differs:  // like cmp: the two differ
    case JobOutcome::Failed:
      return EXIT_FAILED;
    case JobOutcome::Cancelled:
      return EXIT_CANCELLED;
  }
  return EXIT_FAILED;
}

ConsoleFrontEnd::ConsoleFrontEnd()
    : stderrIsTerminal_(isatty(STDERR_FILENO) != 0), stdinIsTerminal_(isatty(STDIN_FILENO) != 0) {}

void ConsoleFrontEnd::PostJobStatus(unsigned, int status) {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    statuses_.push_back(status);
  }
  queueSignal_.notify_one();
}

void ConsoleFrontEnd::ClearProgressLine() {
  if (progressShown_ && stderrIsTerminal_) std::fputs("\r\033[K", stderr);
  progressShown_ = false;
}

MsgAnswer ConsoleFrontEnd::ShowMessage(int, const std::string& text, MsgIcon icon, MsgButtons buttons) {
  std::lock_guard<std::mutex> lock(outputMutex_);
  ClearProgressLine();
  std::fprintf(stderr, "%s: %s: %s", MessageText(IDS_APP_TITLE), IconKind(icon), text.c_str());
  if (buttons != MsgButtons::YesNo) {
    std::fputc('\n', stderr);
    return MsgAnswer::Ok;
  }
  if (!stdinIsTerminal_) {
    // Without a terminal nobody can answer: the safe answer overwrites nothing.
    std::fputs(" [y/N] no (standard input is not a terminal)\n", stderr);
    return MsgAnswer::No;
  }
  std::fputs(" [y/N] ", stderr);
  std::fflush(stderr);
  std::string answer;
  if (!ReadAnswerLine(&answer)) return MsgAnswer::No;
  return (answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes") ? MsgAnswer::Yes : MsgAnswer::No;
}

void ConsoleFrontEnd::ShowCommandLineHelp() {
  std::lock_guard<std::mutex> lock(outputMutex_);
  const std::vector<std::string>& lines = CommandLineHelpLines();
  std::fprintf(stderr, "Commandline Help\n\nUsage:\n  %s\n\n", lines.front().c_str());
  for (size_t i = 1; i + 1 < lines.size(); ++i) std::fprintf(stderr, "  %s\n", ExpandHelpTabs(lines[i]).c_str());
  std::fprintf(stderr, "\n%s\n", lines.back().c_str());
}

void ConsoleFrontEnd::ShowImageDescription(const std::string& path) {
  std::string description;
  if (ReadDescriptionTrailer(path, &description, &imageSectorsPerTrack_, *this) != TRAILER_OK) return;
  std::lock_guard<std::mutex> lock(outputMutex_);
  std::fprintf(stderr, "%s: %s\n", path.c_str(), description.c_str());
}

int ConsoleFrontEnd::OpenWriteImage(const std::string& path) {
  imagePath_ = path;
  if (CheckWriteExtensionWithExe(path, &compressed_, *this) != 0) return -1;
  if (CheckFileOpens(path, *this) != 0) return -1;
  ShowImageDescription(path);  // the trailer reader clears the sectors per track first
  return 0;
}

int ConsoleFrontEnd::RunCommandLine(const std::vector<std::string>& args) {
  CommandLineJob job = FindCommandLineJob(args);
  if (job.kind == JobSwitch::Write) {
    if (OpenWriteImage(job.imagePath) != 0) return EXIT_REFUSED;
    return OnStartWrite();
  }
  // ParseSwitches found a job, so this one is a read.
  imagePath_ = job.imagePath;
  if (CheckReadExtension(job.imagePath, &compressed_, *this) != 0) return EXIT_REFUSED;
  if (CheckStubForRead(job.imagePath) != 0) return EXIT_REFUSED;
  return OnStartRead();
}

// A self-extracting image needs the stub the program carries in memory; a
// program built without one refuses .exe before the drive is touched, rather
// than save a bare stream under that name.
int ConsoleFrontEnd::CheckStubForRead(const std::string& path) {
  if (!HasExtension(path, ".exe") || LinkedStub().size != 0) return 0;
  ShowMessage(IDS_NO_LINKED_STUB, MessageText(IDS_NO_LINKED_STUB), MsgIcon::Stop, MsgButtons::Ok);
  return -1;
}

int ConsoleFrontEnd::Run(std::vector<std::string> args) {
  settings_ = Settings();  // no stored settings on Linux: the command line decides
  if (args.size() >= 2 && IsHelpRequest(args[1])) {
    std::fputs(UsageText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? EXIT_DONE : EXIT_FAILED;
  }
  if (args.size() >= 2 && args[1] == "--version") {
    std::printf("diskwright %s\n%s", kProgramVersion, kVersionNotice);
    return std::fflush(stdout) == 0 ? EXIT_DONE : EXIT_FAILED;
  }
  SignalHandlers handlers;
  g_interrupted = 0;
  if (args.size() <= 1) {
    ShowCommandLineHelp();
    return EXIT_REFUSED;
  }
  if (args.size() == 2 && !IsKnownSwitch(args[1])) {
    // The shell's open verb: the image is chosen for writing and its
    // description shown; without a window there is nothing more to do.
    return OpenWriteImage(args[1]) == 0 ? EXIT_DONE : EXIT_REFUSED;
  }
  ResetForCommandLine(settings_);
  verify_ = TakeVerifySwitch(args);
  description_.clear();
  if (ParseSwitches(args, settings_, &description_) != 0) {
    ShowCommandLineHelp();
    return EXIT_REFUSED;
  }
  return RunCommandLine(args);
}

// A run that stopped before its job: refused, unless a cancel signal
// interrupted a question.
int ConsoleFrontEnd::RefusedOrCancelled() {
  if (!g_interrupted) return EXIT_REFUSED;
  ShowCancelled(*this);
  return EXIT_CANCELLED;
}

std::string ConsoleFrontEnd::DriveText() const {
  return settings_.FDLetter + " (" + LinuxFloppyDevice::PathForDrive(settings_.FDLetter) + ")";
}

// Before a job: an image file that is the drive's own device or file (through
// any link) is refused with `sameFileId` before anything is opened for
// writing, and the drive is claimed for the whole job. 0, or -1 after the
// message.
int ConsoleFrontEnd::ClaimDrive(const std::string& imagePath, int sameFileId, DriveLock& lock) {
  const std::string drivePath = LinuxFloppyDevice::PathForDrive(settings_.FDLetter);
  if (IsSameDriveFile(imagePath, drivePath)) {
    ShowMessage(sameFileId, MessageText(sameFileId), MsgIcon::Stop, MsgButtons::Ok);
    return -1;
  }
  if (lock.Acquire(drivePath) == DriveLock::BUSY) {
    ShowMessage(IDS_DRIVE_BUSY, FormatMessageId(IDS_DRIVE_BUSY, {DriveText()}), MsgIcon::Stop, MsgButtons::Ok);
    return -1;
  }
  return 0;
}

int ConsoleFrontEnd::OnStartRead() {
  // Reading onto the drive being read destroys the source disk.
  DriveLock lock;
  if (ClaimDrive(imagePath_, IDS_OUTPUT_ON_FLOPPY, lock) != 0) return EXIT_REFUSED;
  if (CheckStartRead(imagePath_, settings_, *this) != 0) return RefusedOrCancelled();
  return RunJob(ReadFloppyThread, WM_READ_JOB_STATUS, IDS_READING_FLOPPY);
}

int ConsoleFrontEnd::OnStartWrite() {
  DriveLock lock;
  if (ClaimDrive(imagePath_, IDS_IMAGE_ON_FLOPPY, lock) != 0) return EXIT_REFUSED;
  if (CheckStartWrite(imagePath_, settings_, *this) != 0) return RefusedOrCancelled();
  return RunJob(WriteFloppyThread, WM_WRITE_JOB_STATUS, IDS_WRITING_FLOPPY);
}

// What the job is to do, from the command line's choices. The front end
// waits for the worker after a cancel and reports its outcome.
JobDescription ConsoleFrontEnd::DescribeJob() const {
  JobDescription job;
  job.drive = settings_.FDLetter;
  job.imagePath = imagePath_;
  job.description = description_;
  job.compressed = compressed_ != 0;
  job.imageSectorsPerTrack = imageSectorsPerTrack_;
  job.emergency = settings_.Emergency != 0;
  job.compatible = settings_.Compatible != 0;
  job.verify = verify_;
  job.commandLineMode = true;
  job.cancelWaitsForOutcome = true;
  return job;
}

int ConsoleFrontEnd::RunJob(JobThread thread, unsigned statusMessage, int statusTextId) {
  if (g_interrupted) return RefusedOrCancelled();  // cancelled before the job began: nothing touched
  state_.ResetProgress();
  state_.SetKindText("");
  statuses_.clear();
  lastReportedDecile_ = -1;
  lastReportedLine_.clear();

  const JobDescription job = DescribeJob();
  std::thread worker;
  {
    CancelSignalsBlocked blocked;
    worker = std::thread([this, thread, job] { outcome_ = thread(*this, job); });
  }
  const int result = RunProgress(statusMessage, statusTextId);
  // After a cancel the worker stops after its current chunk, or finishes
  // when the cancel came too late for it; waiting for it lets a cancelled
  // read delete its partial file before the process ends.
  if (result == PROGRESS_INTERRUPTED) state_.cancel = 1;
  worker.join();
  if (result == PROGRESS_INTERRUPTED && ExitStatusFor(outcome_) == EXIT_DONE) ShowProgressLine(statusTextId, true);
  return ReportOutcome(outcome_, statusMessage);
}

// The job's outcome on the terminal: the closing line and the bell when it
// is done, the cancel notice when it was cancelled (a failure or refusal has
// shown its message); its exit status.
int ConsoleFrontEnd::ReportOutcome(JobOutcome outcome, unsigned statusMessage) {
  const int status = ExitStatusFor(outcome);
  if (status == EXIT_CANCELLED) ShowCancelled(*this);
  if (status != EXIT_DONE) return status;
  ShowClosingLine(statusMessage);
  if (settings_.Sound) {
    std::fputc('\a', stderr);
    std::fflush(stderr);
  }
  return status;
}

void ConsoleFrontEnd::ShowClosingLine(unsigned statusMessage) {
  std::lock_guard<std::mutex> lock(outputMutex_);
  const std::string amount = state_.KindText();
  if (statusMessage == WM_READ_JOB_STATUS) {
    std::fprintf(stderr, "%s: done: %s read from %s into %s\n", MessageText(IDS_APP_TITLE), amount.c_str(),
                 DriveText().c_str(), imagePath_.c_str());
  } else {
    std::fprintf(stderr, "%s: done: %s written to %s from %s%s\n", MessageText(IDS_APP_TITLE), amount.c_str(),
                 DriveText().c_str(), imagePath_.c_str(), verify_ ? " and verified" : "");
  }
  std::fflush(stderr);
}

// The progress window's modal run: handles status messages until the job
// ends, or until a cancel signal arrives.
int ConsoleFrontEnd::RunProgress(unsigned, int statusTextId) {
  std::unique_lock<std::mutex> lock(queueMutex_);
  for (;;) {
    queueSignal_.wait_for(lock, std::chrono::milliseconds(100), [this] { return !statuses_.empty(); });
    while (!statuses_.empty()) {
      int status = statuses_.front();
      statuses_.pop_front();
      lock.unlock();
      if (status == JOB_PROGRESS) ShowProgressLine(statusTextId, false);
      if (status == JOB_DONE) ShowProgressLine(statusTextId, true);
      lock.lock();
      if (status == JOB_DONE) return PROGRESS_DONE;
      if (status == JOB_FAILED) return PROGRESS_FAILED;
    }
    if (g_interrupted) return PROGRESS_INTERRUPTED;
  }
}

void ConsoleFrontEnd::ShowProgressLine(int statusTextId, bool final) {
  std::lock_guard<std::mutex> lock(outputMutex_);
  int percent = state_.percent;
  const int textId = state_.verifying ? IDS_VERIFYING_FLOPPY : statusTextId;
  std::string line = FormatMessageId(textId, {state_.KindText()}) + "  " +
                     FormatText("Progress [%d%%]", {percent}) + "  " +
                     FormatMessageId(IDS_AMOUNT_AND_RATE, {static_cast<long>(state_.kBCopied), state_.RateText()});
  if (stderrIsTerminal_) {
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    progressShown_ = true;
    if (final) {
      std::fputc('\n', stderr);
      progressShown_ = false;
    }
  } else if (line != lastReportedLine_ && (final || percent / 10 != lastReportedDecile_)) {
    // In a log one line per tenth of the disk, and the last, is enough.
    lastReportedDecile_ = percent / 10;
    lastReportedLine_ = line;
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  std::fflush(stderr);
}

}  // namespace dw
