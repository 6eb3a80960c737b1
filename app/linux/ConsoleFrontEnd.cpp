#include "ConsoleFrontEnd.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "CommandLine.h"
#include "DescriptionTrailer.h"
#include "ImageNameChecks.h"
#include "Jobs.h"
#include "Messages.h"
#include "Settings.h"
#include "StartChecks.h"

namespace dw {

namespace {

std::atomic<int> g_interrupted{0};

void OnInterrupt(int) { g_interrupted = 1; }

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
  if (!std::getline(std::cin, answer)) return MsgAnswer::No;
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
  if (ReadDescriptionTrailer(path, &description, &state_.imageSectorsPerTrack, *this) != TRAILER_OK) return;
  std::lock_guard<std::mutex> lock(outputMutex_);
  std::fprintf(stderr, "%s: %s\n", path.c_str(), description.c_str());
}

int ConsoleFrontEnd::OpenWriteImage(const std::string& path) {
  state_.writeImagePath = path;
  if (CheckWriteExtensionWithExe(path, &state_.compressed, *this) != 0) return -1;
  if (CheckFileOpens(path, *this) != 0) return -1;
  ShowImageDescription(path);  // the trailer reader clears the sectors per track first
  return 0;
}

int ConsoleFrontEnd::RunCommandLine(const std::vector<std::string>& args) {
  CommandLineJob job = FindCommandLineJob(args);
  if (job.kind == JobSwitch::Write) {
    if (OpenWriteImage(job.imagePath) != 0) return -1;
    OnStartWrite();
    return 0;
  }
  if (job.kind == JobSwitch::Read) {
    state_.readImagePath = job.imagePath;
    if (CheckReadExtension(job.imagePath, &state_.compressed, *this) != 0) return -1;
    OnStartRead();
  }
  return 0;
}

int ConsoleFrontEnd::Run(const std::vector<std::string>& args) {
  g_settings.Compatible = 0;  // no stored settings on Linux: the command line decides
  if (args.size() <= 1) {
    ShowCommandLineHelp();
    return -1;
  }
  if (args.size() == 2 && args[1].compare(0, 1, "/") != 0) {
    // The shell's open verb: the image is chosen for writing and its
    // description shown; without a window there is nothing more to do.
    return OpenWriteImage(args[1]);
  }
  state_.commandLineMode = true;
  ResetForCommandLine(g_settings);
  state_.description.clear();
  if (ParseSwitches(args, g_settings, &state_.description) != 0) {
    ShowCommandLineHelp();
    return -1;
  }
  return RunCommandLine(args);
}

void ConsoleFrontEnd::OnStartRead() {
  if (CheckStartRead(state_.readImagePath, g_settings, *this) != 0) return;
  RunJob(ReadFloppyThread, WM_READ_JOB_STATUS, IDS_READING_FLOPPY);
}

void ConsoleFrontEnd::OnStartWrite() {
  if (CheckStartWrite(state_.writeImagePath, g_settings, *this) != 0) return;
  RunJob(WriteFloppyThread, WM_WRITE_JOB_STATUS, IDS_WRITING_FLOPPY);
}

template <typename ThreadProc>
void ConsoleFrontEnd::RunJob(ThreadProc proc, unsigned statusMessage, int statusTextId) {
  state_.ResetProgress();
  state_.SetKindText("");
  statuses_.clear();
  lastReportedDecile_ = -1;
  lastReportedLine_.clear();

  struct sigaction action = {};
  struct sigaction previous = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  g_interrupted = 0;
  sigaction(SIGINT, &action, &previous);

  std::thread worker(proc, this);
  int result = RunProgress(statusMessage, statusTextId);
  if (result == PROGRESS_CANCELLED) {
    state_.cancel = 1;
    ShowCancelled(*this);
  }
  // The worker ends after its current chunk; waiting for it lets a cancelled
  // read delete its partial file before the process ends.
  worker.join();
  sigaction(SIGINT, &previous, nullptr);
  if (result == PROGRESS_DONE && g_settings.Sound) {
    std::fputc('\a', stderr);
    std::fflush(stderr);
  }
}

// The progress window's modal run: handles status messages until the job
// ends, or until Ctrl-C cancels it.
int ConsoleFrontEnd::RunProgress(unsigned, int statusTextId) {
  std::unique_lock<std::mutex> lock(queueMutex_);
  for (;;) {
    queueSignal_.wait_for(lock, std::chrono::milliseconds(100), [this] { return !statuses_.empty(); });
    if (g_interrupted) return PROGRESS_CANCELLED;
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
  }
}

void ConsoleFrontEnd::ShowProgressLine(int statusTextId, bool final) {
  std::lock_guard<std::mutex> lock(outputMutex_);
  int percent = state_.percent;
  std::string line = FormatMessageId(statusTextId, {state_.KindText()}) + "  " +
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
