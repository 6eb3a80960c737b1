// SPDX-License-Identifier: MIT
#include "ConsoleFrontEnd.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "CommandLine.h"
#include "LinuxOptions.h"
#include "Containers.h"
#include "DescriptionTrailer.h"
#include "DeviceIdentity.h"
#include "DriveLock.h"
#include "FileNames.h"
#include "ImageNameChecks.h"
#include "ImageReader.h"
#include "JsonText.h"
#include "Jobs.h"
#include "LinuxFloppyDevice.h"
#include "Messages.h"
#include "ProgramVersion.h"
#include "MediaTable.h"
#include "RescueMap.h"
#include "StartChecks.h"
#include "VerifyFloppy.h"

namespace dw {

namespace {

// The number of the cancel signal that arrived (SIGINT, SIGTERM and SIGHUP
// alike are Cancel), or 0.
volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int signal) { g_interrupted = signal; }

constexpr int kCancelSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kCancelSignalCount = sizeof kCancelSignals / sizeof kCancelSignals[0];

// The cancel signals for the whole run. A cancel signal that the program
// inherited as ignored stays ignored, as a shell leaves it (SIGHUP under
// nohup, SIGINT for a background job). SIGPIPE is ignored: a closed
// standard error (diskwright ... 2>&1 | head -1) must not kill a job
// halfway; the lines that cannot be written are lost, the job goes on.
// SIGXFSZ is ignored: a file size limit (ulimit -f) makes a write fail with
// EFBIG, an error the job reports like any other.
class SignalHandlers {
 public:
  SignalHandlers() {
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kCancelSignalCount; ++i) {
      sigaction(kCancelSignals[i], nullptr, &previous_[i]);
      if (previous_[i].sa_handler != SIG_IGN) sigaction(kCancelSignals[i], &action, nullptr);
    }
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (size_t i = 0; i < kIgnoredSignalCount; ++i) sigaction(kIgnoredSignals[i], &ignore, &previousIgnored_[i]);
  }
  ~SignalHandlers() {
    for (size_t i = 0; i < kCancelSignalCount; ++i) sigaction(kCancelSignals[i], &previous_[i], nullptr);
    for (size_t i = 0; i < kIgnoredSignalCount; ++i) sigaction(kIgnoredSignals[i], &previousIgnored_[i], nullptr);
  }
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

 private:
  static constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};
  static constexpr size_t kIgnoredSignalCount = sizeof kIgnoredSignals / sizeof kIgnoredSignals[0];
  struct sigaction previous_[kCancelSignalCount];
  struct sigaction previousIgnored_[kIgnoredSignalCount];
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

// The label of a message line, as careful Unix tools write it; a question
// has none.
const char* MessageLabel(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Stop:
      return "error: ";
    case MsgIcon::Question:
      return "";
    case MsgIcon::Exclamation:
      return "warning: ";
    case MsgIcon::Information:
      return "note: ";
  }
  return "";
}

std::string HexByte(unsigned char c) {
  const char* digits = "0123456789abcdef";
  return std::string{digits[c >> 4], digits[c & 15]};
}

}  // namespace

std::string EscapeControlCharacters(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // C1 controls as UTF-8 (C2 80 to C2 9F) start escape sequences too.
    const bool c1 = c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
    if (c >= 0x20 && c != 0x7F && c != '\\' && !c1) {
      out += static_cast<char>(c);
      continue;
    }
    const unsigned char shown = c1 ? static_cast<unsigned char>(text[++i]) : c;
    if (c == '\\') {
      out += "\\\\";
    } else {
      out += FormatText(c1 ? "\\u00%s" : "\\x%s", {HexByte(shown)});
    }
  }
  return out;
}

std::string UsageText() {
  std::string text = OptionsUsageText();
  text +=
      "\nDrives:\n"
      "  DISKWRIGHT_DRIVE_A      device or image file of drive A: (default /dev/fd0)\n"
      "  DISKWRIGHT_DRIVE_B      device or image file of drive B: (default /dev/fd1)\n"
      "\nExit status:\n";
  for (const ExitStatusText& line : ExitStatusTexts()) {
    std::string status = line.status;
    status.resize(8, ' ');
    text += "  " + status + line.text + "\n";
  }
  return text;
}

const std::vector<ExitStatusText>& ExitStatusTexts() {
  static const std::vector<ExitStatusText> texts = {
      {"0", "done exactly: the image or the disk holds exactly what was read or written"},
      {"1", "failed: the transfer had begun and failed (a write may have left the disk partly written; a read "
            "leaves no new image, and an older image of that name as it was); for --compare: the disk differs "
            "from the image"},
      {"2", "usage error: an unknown option, a missing value or an argument left over; nothing was touched"},
      {"3", "done with unreadable sectors: an emergency read completed, with zeros where sectors could not be read; the map IMAGE.map names them"},
      {"4", "refused: nothing on the disk or in the image changed (a refused image or target, a question "
            "answered No, a busy drive, no disk, an unknown medium, a mismatch, write protection, a drive that "
            "cannot be opened); for --compare: the disk could not be compared"},
      {"128+N", "cancelled by signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP); a partly read image is removed, an "
                "older image stays as it was, a write leaves the disk partly written"},
  };
  return texts;
}

int ExitStatusFor(JobOutcome outcome, int cancelSignal) {
  switch (outcome) {
    case JobOutcome::Done:
      return EXIT_DONE;
    case JobOutcome::DoneWithLosses:
      return EXIT_DONE_WITH_LOSSES;
    case JobOutcome::Refused:
      return EXIT_REFUSED;
    case JobOutcome::Differs:  // like cmp: the two differ
    case JobOutcome::Failed:
      return EXIT_FAILED;
    case JobOutcome::Cancelled:
      return EXIT_SIGNALLED + cancelSignal;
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

MsgAnswer ConsoleFrontEnd::ShowMessage(int id, const std::string& text, MsgIcon icon, MsgButtons buttons) {
  std::lock_guard<std::mutex> lock(outputMutex_);
  ClearProgressLine();
  // The advice about anti-virus software is for Windows.
  const std::string shown = id == IDS_STUB_SOURCE_FAILED ? text.substr(0, text.find('\n')) : text;
  std::fprintf(stderr, "diskwright: %s%s", MessageLabel(icon), shown.c_str());
  if (buttons != MsgButtons::YesNo) {
    std::fputc('\n', stderr);
    return MsgAnswer::Ok;
  }
  if (replaceWithoutAsking_ && (id == IDS_REPLACE_FILE || id == IDS_NAME_APPEARED)) {
    std::fputs(" [y/N] yes (--replace)\n", stderr);
    return MsgAnswer::Yes;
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

// A command line that names no job, or names it wrongly: what is wrong, and
// where the options are told, as GNU programs say it.
void ConsoleFrontEnd::ShowUsageError(const std::string& error) {
  std::lock_guard<std::mutex> lock(outputMutex_);
  std::fprintf(stderr, "diskwright: %s\nTry 'diskwright --help' for more information.\n", error.c_str());
}

void ConsoleFrontEnd::ShowImageDescription(const std::string& path) {
  std::string description;
  if (ReadDescriptionTrailer(path, &description, &imageSectorsPerTrack_, *this) != TRAILER_OK) return;
  imageDescription_ = description;
  // A query's answer, for scripts on standard output. An image is
  // untrusted: on a terminal its text must not act as commands.
  if (isatty(STDOUT_FILENO)) description = EscapeControlCharacters(description);
  std::lock_guard<std::mutex> lock(outputMutex_);
  std::printf("%s: %s\n", path.c_str(), description.c_str());
  std::fflush(stdout);
}

int ConsoleFrontEnd::OpenWriteImage(const std::string& path) {
  imagePath_ = path;
  if (CheckWriteExtensionWithExe(path, &compressed_, *this) != 0) return -1;
  if (CheckFileOpens(path, *this) != 0) return -1;
  ShowImageDescription(path);  // the trailer reader clears the sectors per track first
  return 0;
}

int ConsoleFrontEnd::RunCommandLine(const LinuxCommandLine& line) {
  if (line.kind == LinuxCommandLine::COMPARE) return OnStartCompare();
  if (line.kind == LinuxCommandLine::WRITE) {
    if (OpenWriteImage(line.imagePath) != 0) return EXIT_REFUSED;
    return OnStartWrite();
  }
  imagePath_ = line.imagePath;
  if (CheckReadExtension(line.imagePath, &compressed_, *this) != 0) return EXIT_REFUSED;
  if (CheckStubForRead(line.imagePath) != 0) return EXIT_REFUSED;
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

// The settings of this run, from its command line alone (nothing is stored
// on Linux).
void ConsoleFrontEnd::ApplyOptions(const LinuxCommandLine& line) {
  settings_ = Settings();
  ResetForCommandLine(settings_);
  settings_.Compatible = line.compatible ? 1 : 0;
  settings_.FDLetter = line.driveB ? "B:" : "A:";
  settings_.Suppress = line.force ? 1 : 0;
  settings_.Sound = line.bell ? 1 : 0;
  settings_.Emergency = line.emergency ? 1 : 0;
  kind_ = line.kind;
  verify_ = line.verify;
  settings_.Retries = line.retries;
  logPath_ = line.logPath;
  imagePath_ = line.imagePath;
  replaceWithoutAsking_ = line.replace;
  quiet_ = line.quiet;
  description_ = line.description;
}

int ConsoleFrontEnd::Run(std::vector<std::string> args) {
  const LinuxCommandLine line = ParseLinuxCommandLine(args);
  if (line.kind == LinuxCommandLine::HELP) {
    std::fputs(UsageText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? EXIT_DONE : EXIT_FAILED;
  }
  if (line.kind == LinuxCommandLine::VERSION) {
    std::printf("diskwright %s\n%s", kProgramVersion, kVersionNotice);
    return std::fflush(stdout) == 0 ? EXIT_DONE : EXIT_FAILED;
  }
  if (line.kind == LinuxCommandLine::USAGE_ERROR) {
    ShowUsageError(line.error);
    return EXIT_USAGE;
  }
  if (line.kind == LinuxCommandLine::INFO) return ShowImageInfo(line.imagePath, line.json);
  SignalHandlers handlers;
  g_interrupted = 0;
  ApplyOptions(line);
  if (line.kind == LinuxCommandLine::SHOW_DESCRIPTION) {
    // The shell's open verb: the image is chosen for writing and its
    // description shown; without a window there is nothing more to do.
    return OpenWriteImage(line.imagePath) == 0 ? EXIT_DONE : EXIT_REFUSED;
  }
  if (!logPath_.empty() && OpenJobRecord() != 0) return EXIT_REFUSED;
  const int status = RunCommandLine(line);
  return logPath_.empty() ? status : FinishJobRecord(args, status);
}

// A run that stopped before its job: refused, unless a cancel signal
// interrupted a question.
int ConsoleFrontEnd::RefusedOrCancelled() {
  if (!g_interrupted) return EXIT_REFUSED;
  ShowCancelled(*this);
  return EXIT_SIGNALLED + g_interrupted;
}

std::string ConsoleFrontEnd::DriveDisplayName(const std::string& drive) {
  return drive + " (" + LinuxFloppyDevice::PathForDrive(drive) + ")";
}

std::string ConsoleFrontEnd::DeviceErrorReason(uint32_t code) { return std::strerror(static_cast<int>(code)); }

// /dev/fd0 is root:floppy 0660 on Debian, a USB drive root:disk 0660: a
// user outside the group is refused.
std::string ConsoleFrontEnd::DeviceAccessHint(const std::string& drive, uint32_t code) {
  if (code != EACCES && code != EPERM) return std::string();
  const std::string path = LinuxFloppyDevice::PathForDrive(drive);
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || (st.st_mode & S_IRWXG) == 0 || st.st_gid == 0) return std::string();
  const struct group* owners = getgrgid(st.st_gid);
  if (!owners) return std::string();
  const struct passwd* me = getpwuid(geteuid());
  const std::string user = me ? me->pw_name : "$USER";
  return FormatMessageId(IDS_JOIN_GROUP, {path, owners->gr_name, user, owners->gr_name});
}

std::string ConsoleFrontEnd::DriveText() {
  return DriveDisplayName(settings_.FDLetter);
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
  if (CheckStartRead(imagePath_, settings_, *this, &resume_) != 0) return RefusedOrCancelled();
  return RunJob(ReadFloppyThread, WM_READ_JOB_STATUS, IDS_READING_FLOPPY);
}

// The image a write or a compare reads is read while no job may use it as
// its drive. 0, or -1 after the message.
int ConsoleFrontEnd::ClaimImage(DriveLock& imageLock) {
  if (imageLock.AcquireShared(imagePath_) != DriveLock::BUSY) return 0;
  ShowMessage(IDS_IMAGE_BUSY, FormatMessageId(IDS_IMAGE_BUSY, {imagePath_}), MsgIcon::Stop, MsgButtons::Ok);
  return -1;
}

int ConsoleFrontEnd::OnStartWrite() {
  DriveLock lock, imageLock;
  if (ClaimDrive(imagePath_, IDS_IMAGE_ON_FLOPPY, lock) != 0 || ClaimImage(imageLock) != 0) return EXIT_REFUSED;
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
  job.retries = settings_.Retries;
  job.resume = resume_;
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
  lastReportedStatus_.clear();
  timingStart_ = std::chrono::steady_clock::now();
  timingVerify_ = false;
  sha_.Reset();
  digest_.clear();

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
  lastOutcome_ = outcome_;
  const bool done = outcome_ == JobOutcome::Done || outcome_ == JobOutcome::DoneWithLosses;
  if (done) digest_ = sha_.HexDigest();
  if (result == PROGRESS_INTERRUPTED && done) ShowProgressLine(statusTextId, true);
  return ReportOutcome(outcome_, statusMessage);
}

// The job's outcome on the terminal: the closing line and the bell when it
// is done, the cancel notice when it was cancelled (a failure or refusal has
// shown its message); its exit status.
int ConsoleFrontEnd::ReportOutcome(JobOutcome outcome, unsigned statusMessage) {
  // Only a signal cancels on Linux.
  int status = ExitStatusFor(outcome, g_interrupted ? g_interrupted : SIGINT);
  if (outcome == JobOutcome::Cancelled) ShowCancelled(*this);
  if (kind_ == LinuxCommandLine::COMPARE) {
    // Like cmp: 1 when they differ; a disk or image that cannot be compared is refused.
    if (outcome == JobOutcome::Failed) status = EXIT_REFUSED;
    ShowCompareVerdict();
  }
  if (status != EXIT_DONE && status != EXIT_DONE_WITH_LOSSES) return status;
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
  // An image with zeros in place of unreadable sectors says so, and where they are named.
  const int unreadable = static_cast<int>(state_.unreadableSectors);
  const std::string losses = unreadable == 0 ? std::string()
                                             : FormatText(" with %d unreadable sectors (map: %s)",
                                                          {unreadable, MapPathFor(imagePath_)});
  if (kind_ == LinuxCommandLine::COMPARE) {
    std::fprintf(stderr, "diskwright: done: %s compared on %s with %s: equal, sha256 %s\n", amount.c_str(),
                 DriveText().c_str(), imagePath_.c_str(), digest_.c_str());
  } else if (statusMessage == WM_READ_JOB_STATUS) {
    std::fprintf(stderr, "diskwright: done: %s read from %s into %s%s, sha256 %s\n", amount.c_str(),
                 DriveText().c_str(), imagePath_.c_str(), losses.c_str(), digest_.c_str());
  } else {
    std::fprintf(stderr, "diskwright: done: %s written to %s from %s%s, sha256 %s\n", amount.c_str(),
                 DriveText().c_str(), imagePath_.c_str(), verify_ ? " and verified" : "", digest_.c_str());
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

// "  0:17 left" from the pace so far of the read, write or verify that
// `percent` counts; empty until that pace is known.
std::string ConsoleFrontEnd::TimeLeftText(int percent, bool verifying) {
  const auto now = std::chrono::steady_clock::now();
  if (verifying != timingVerify_) {
    timingVerify_ = verifying;
    timingStart_ = now;
  }
  const long long elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - timingStart_).count();
  if (percent <= 0 || percent >= 100 || elapsed < 1) return std::string();
  const long long left = elapsed * (100 - percent) / percent;
  const long seconds = static_cast<long>(left % 60);
  return FormatText("  %d:%s%d left", {static_cast<long>(left / 60), seconds < 10 ? "0" : "", seconds});
}

void ConsoleFrontEnd::ShowProgressLine(int statusTextId, bool final) {
  if (quiet_) return;
  std::lock_guard<std::mutex> lock(outputMutex_);
  int percent = state_.percent;
  const int textId = state_.verifying ? IDS_VERIFYING_FLOPPY : statusTextId;
  const std::string what =
      state_.retryPass > 0
          ? FormatMessageId(IDS_RETRYING_SECTORS, {static_cast<int>(state_.retrySectors),
                                                   static_cast<int>(state_.retryPass),
                                                   static_cast<int>(state_.retryPasses)})
          : FormatMessageId(textId, {state_.KindText()});
  const std::string progress = FormatText("Progress [%d%%]", {percent});
  const std::string amount =
      FormatMessageId(IDS_AMOUNT_AND_RATE, {static_cast<long>(state_.kBCopied), state_.RateText()});
  const std::string left = final ? std::string() : TimeLeftText(percent, state_.verifying != 0);
  std::string line = what + "  " + progress + "  " + amount + left;
  if (stderrIsTerminal_) {
    // One line that never wraps, or rewriting it would leave its start
    // behind: on a narrow terminal the percentage and the time left stay.
    struct winsize size = {};
    const size_t width = ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1u : 0;
    if (width && line.size() > width) line = progress + "  " + amount + left;
    if (width && line.size() > width) line = progress + left;
    if (width && line.size() > width) line.resize(width);
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    progressShown_ = true;
    if (final) {
      std::fputc('\n', stderr);
      progressShown_ = false;
    }
  } else if (line != lastReportedLine_ &&
             (final || percent / 10 != lastReportedDecile_ || what != lastReportedStatus_)) {
    // In a log one line per tenth of the disk or of a retry pass, and the last, is enough.
    lastReportedDecile_ = percent / 10;
    lastReportedStatus_ = what;
    lastReportedLine_ = line;
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  std::fflush(stderr);
}

// ---- compare -------------------------------------------------------------------

int ConsoleFrontEnd::OnStartCompare() {
  if (CheckWriteExtensionWithExe(imagePath_, &compressed_, *this) != 0) return EXIT_REFUSED;
  if (CheckFileOpens(imagePath_, *this) != 0) return EXIT_REFUSED;
  ReadDescriptionTrailer(imagePath_, &imageDescription_, &imageSectorsPerTrack_, *this);
  DriveLock lock, imageLock;
  if (ClaimDrive(imagePath_, IDS_IMAGE_ON_FLOPPY, lock) != 0 || ClaimImage(imageLock) != 0) return EXIT_REFUSED;
  return RunJob(CompareFloppyThread, WM_READ_JOB_STATUS, IDS_COMPARING_FLOPPY);
}

// Where the sector the last comparison names lies on the detected disk.
SectorAddress ConsoleFrontEnd::ComparedAddress() const {
  int count = 0;
  const MediumKind* kinds = MediumKinds(&count);
  int sectorsPerTrack = 18;
  for (int i = 0; i < count; ++i)
    if (state_.KindText() == kinds[i].kindText) sectorsPerTrack = kinds[i].sectorsPerTrack;
  return AddressOfSector(static_cast<uint32_t>(state_.comparedSector.load()), sectorsPerTrack);
}

// The answer of a compare, for scripts on standard output: equal, or where
// the two differ.
void ConsoleFrontEnd::ShowCompareVerdict() {
  std::string verdict;
  if (state_.comparison == COMPARISON_EQUAL) verdict = MessageText(IDS_COMPARE_EQUAL);
  if (state_.comparison == COMPARISON_DIFFERS) {
    const SectorAddress at = ComparedAddress();
    verdict = FormatMessageId(IDS_COMPARE_DIFFERS, {at.cylinder, at.head, at.sector});
  }
  if (state_.comparison == COMPARISON_SIZE_DIFFERS)
    verdict = FormatMessageId(IDS_COMPARE_SIZE_DIFFERS, {state_.KindText()});
  if (verdict.empty()) return;
  std::lock_guard<std::mutex> lock(outputMutex_);
  std::printf("%s: %s\n", imagePath_.c_str(), verdict.c_str());
  std::fflush(stdout);
}

// ---- --info -----------------------------------------------------------------------

// What an image holds, on standard output: its kind (from the size of its
// sector area), the trailer's description, sectors per track and version,
// whether it is compressed and carries the stub, and the SHA-256 of its
// sector area. Refused (4) for an image that cannot be read whole.
int ConsoleFrontEnd::ShowImageInfo(const std::string& path, bool json) {
  int compressed = 0;
  if (CheckWriteExtensionWithExe(path, &compressed, *this) != 0) return EXIT_REFUSED;
  CImageReader reader;
  const int opened = reader.Open(path, compressed != 0, *this);
  if (opened == IMAGE_NOT_REGULAR) {
    ShowMessage(IDS_NOT_A_FILE, FormatMessageId(IDS_NOT_A_FILE, {path}), MsgIcon::Stop, MsgButtons::Ok);
    return EXIT_REFUSED;
  }
  if (opened != IMAGE_OPENED) return EXIT_REFUSED;
  std::vector<unsigned char> area;
  const int read = reader.ReadAnySectorArea(&area);
  const bool stub = reader.HasStub();
  reader.Close();
  if (read == IMAGE_DAMAGED || read == IMAGE_WRONG_SIZE) {
    ShowMessage(IDS_IMAGE_DAMAGED, MessageText(IDS_IMAGE_DAMAGED), MsgIcon::Stop, MsgButtons::Ok);
    return EXIT_REFUSED;
  }
  if (read != IMAGE_OK) {
    ShowMessage(IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED), MsgIcon::Stop, MsgButtons::Ok);
    return EXIT_REFUSED;
  }
  std::string description;
  int sectorsPerTrack = 0;
  const int trailer = ReadDescriptionTrailer(path, &description, &sectorsPerTrack, *this);
  const int version = ReadTrailerVersion(path);
  const char* kind = nullptr;
  int count = 0;
  const MediumKind* kinds = MediumKinds(&count);
  for (int i = 0; i < count; ++i)
    if (kinds[i].bytes == area.size()) kind = kinds[i].kindText;
  const std::string sha = Sha256Hex(area.data(), area.size());
  const bool hasTrailer = version > 0 && trailer != TRAILER_NEWER;

  std::string text;
  if (json) {
    CJsonObject info;
    info.String("image", path);
    kind ? info.String("kind", kind) : info.Null("kind");
    info.Number("bytes", static_cast<long long>(area.size()));
    hasTrailer ? info.String("description", description) : info.Null("description");
    sectorsPerTrack > 0 ? info.Number("sectors_per_track", sectorsPerTrack) : info.Null("sectors_per_track");
    version > 0 ? info.Number("trailer_version", version) : info.Null("trailer_version");
    info.Bool("compressed", compressed != 0).Bool("stub", stub).String("sha256", sha);
    text = info.Text() + "\n";
  } else {
    // An image is untrusted: on a terminal its text must not act as commands.
    const bool terminal = isatty(STDOUT_FILENO) != 0;
    const std::string shownPath = terminal ? EscapeControlCharacters(path) : path;
    const std::string shownText = terminal ? EscapeControlCharacters(description) : description;
    text = "image: " + shownPath + "\n" + "kind: " + (kind ? kind : "none (" + std::to_string(area.size()) + " bytes)") +
           "\n" + "description: " + (hasTrailer ? shownText : "none") + "\n" +
           "sectors per track: " + (sectorsPerTrack > 0 ? std::to_string(sectorsPerTrack) : "none") + "\n" +
           "trailer version: " + (version > 0 ? std::to_string(version) : "none") + "\n" +
           "compressed: " + (compressed ? "yes" : "no") + "\n" + "stub: " + (stub ? "yes" : "no") + "\n" +
           "sha256: " + sha + "\n";
  }
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 ? EXIT_DONE : EXIT_FAILED;
}

// ---- --log ------------------------------------------------------------------------

// The record's file, opened for appending before the job, so that a job
// whose record could not be kept is refused before anything is touched.
int ConsoleFrontEnd::OpenJobRecord() {
  logFd_ = open(logPath_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (logFd_ < 0) {
    const int e = errno;
    ShowMessage(IDS_OPEN_DEVICE_FAILED, FormatMessageId(IDS_OPEN_DEVICE_FAILED, {logPath_, std::strerror(e)}),
                MsgIcon::Stop, MsgButtons::Ok);
    return -1;
  }
  recordStart_ = static_cast<long long>(time(nullptr));
  recordTimer_ = std::chrono::steady_clock::now();
  return 0;
}

// How the verify of a write ended: "passed", "differs", "unreadable",
// "cancelled", "not run" (the write did not get that far), "off"; empty for
// other jobs.
std::string ConsoleFrontEnd::VerifyResult() const {
  if (kind_ != LinuxCommandLine::WRITE) return std::string();
  if (!verify_) return "off";
  if (!state_.verifying) return "not run";
  switch (state_.comparison.load()) {
    case COMPARISON_EQUAL: return lastOutcome_ == JobOutcome::Done ? "passed" : "cancelled";
    case COMPARISON_DIFFERS: return "differs";
    case COMPARISON_UNREADABLE: return "unreadable";
    default: return lastOutcome_ == JobOutcome::Cancelled ? "cancelled" : "not run";
  }
}

// How a compare ended: "equal", "differs", "size differs", "unreadable",
// "not run"; empty for other jobs.
std::string ConsoleFrontEnd::CompareResult() const {
  if (kind_ != LinuxCommandLine::COMPARE) return std::string();
  switch (state_.comparison.load()) {
    case COMPARISON_EQUAL: return "equal";
    case COMPARISON_DIFFERS: return "differs";
    case COMPARISON_SIZE_DIFFERS: return "size differs";
    case COMPARISON_UNREADABLE: return "unreadable";
    default: return "not run";
  }
}

// Appends the job's record as one JSON line, in one write to a file opened
// for appending, so that records of jobs run at once never mix. A record
// that cannot be kept fails a job that was done.
int ConsoleFrontEnd::FinishJobRecord(const std::vector<std::string>& args, int status) {
  static const char* const kOperations[] = {"", "", "", "read", "write", "compare"};
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - recordTimer_).count();
  char when[32];
  const time_t start = static_cast<time_t>(recordStart_);
  struct tm utc;
  gmtime_r(&start, &utc);
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
  const std::string device = LinuxFloppyDevice::PathForDrive(settings_.FDLetter);
  const DeviceIdentity identity = IdentityOfPath(device);
  std::error_code ignored;
  const std::string image = std::filesystem::absolute(imagePath_, ignored).string();
  CJsonObject difference;
  const bool differs = state_.comparison == COMPARISON_DIFFERS || state_.comparison == COMPARISON_UNREADABLE;
  if (differs) {
    const SectorAddress at = ComparedAddress();
    difference.Number("cylinder", at.cylinder).Number("head", at.head).Number("sector", at.sector);
  }
  CJsonObject record;
  record.String("time", when).String("program", "diskwright").String("version", kProgramVersion);
  record.Strings("command_line", args).String("operation", kOperations[kind_]);
  record.String("drive", settings_.FDLetter).String("device", device);
  record.StringOrNull("model", identity.model).StringOrNull("serial", identity.serial);
  record.StringOrNull("kind", state_.KindText()).String("image", image.empty() ? imagePath_ : image);
  record.String("description", kind_ == LinuxCommandLine::READ ? description_ : imageDescription_);
  record.StringOrNull("sha256", digest_);
  record.Number("unreadable_sectors", state_.unreadableSectors.load());
  record.StringOrNull("verify", VerifyResult()).StringOrNull("compare", CompareResult());
  differs ? record.Object("first_difference", difference) : record.Null("first_difference");
  record.Number("exit_status", status).Decimal("seconds", seconds, 1);
  const std::string line = record.Text() + "\n";
  const ssize_t written = write(logFd_, line.data(), line.size());
  const int writeError = written < 0 ? errno : ENOSPC;
  const bool kept = written == static_cast<ssize_t>(line.size());
  const bool closed = close(logFd_) == 0;
  const int closeError = errno;
  logFd_ = -1;
  if (kept && closed) return status;
  ShowMessage(IDS_LOG_WRITE_FAILED,
              FormatMessageId(IDS_LOG_WRITE_FAILED, {logPath_, std::strerror(kept ? closeError : writeError)}),
              MsgIcon::Stop, MsgButtons::Ok);
  return status == EXIT_DONE || status == EXIT_DONE_WITH_LOSSES ? EXIT_FAILED : status;
}

}  // namespace dw
