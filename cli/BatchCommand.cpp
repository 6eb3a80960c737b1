// SPDX-License-Identifier: MIT
// --batch LIST --into DIR: every disk of the list read into the folder, one
// prompt a disk, a record of each in DIR/session.jsonl, the images'
// checksums in DIR/manifest-sha256.txt (with --bag the folder is a BagIt
// bag); run again, it goes on where it stopped. Each disk is read by the
// read command, as the single read of the same options would be.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "BagItWriter.h"
#include "BatchList.h"
#include "BatchSession.h"
#include "CancelSignals.h"
#include "Commands.h"
#include "ControlCharacters.h"
#include "DiskChange.h"
#include "ExitStatus.h"
#include "JsonText.h"
#include "LinuxFloppyDevice.h"
#include "MessageLines.h"
#include "Messages.h"
#include "ProgramVersion.h"
#include "RescueMap.h"
#include "StartChecks.h"
#include "TerminalAnswers.h"
#include "TextCase.h"

namespace dw {

namespace {

constexpr const char* kSessionFile = "session.jsonl";

// What the user answered at a disk's prompt.
enum class PromptAnswer { Read, Skip, Stop, Signal };

class BatchRun {
 public:
  BatchRun(const LinuxCommandLine& line, CommandContext& context)
      : line_(line), context_(context), folder_(line.intoFolder), messages_(context.errors, line.replace, line.resume),
        writer_(line.intoFolder, line.bag) {}
  ~BatchRun() {
    if (sessionFd_ >= 0) close(sessionFd_);
  }

  int Run();

 private:
  int LoadList();
  int PrepareFolder();
  int LockSession();
  int LoadSession();
  int ChooseDrives();
  void ReadDisks();
  bool ReadOne(const BatchDisk& disk);
  // The drive of the next read: the disks take the drives in turn.
  const std::string& NextDrive() const { return drives_[reads_ % drives_.size()]; }
  PromptAnswer Prompt(const BatchDisk& disk, const std::string& drive);
  PromptAnswer WaitForDisk(CDiskChangeWatch& watch);
  int RunDisk(const BatchDisk& disk, const std::string& drive, bool resume);
  bool KeepsSameSectors(const BatchDisk& disk, off_t recordsBefore);
  int UpdateManifests(const std::set<std::string>& changed);
  void ShowSummary();
  void Note(int id, const std::string& text, MsgIcon icon = MsgIcon::Information) {
    messages_.ShowMessage(id, text, icon, MsgButtons::Ok);
  }
  void Fail(int id, const std::string& what, int error) {
    messages_.ShowMessage(id, FormatMessageId(id, {what, std::strerror(error)}), MsgIcon::Stop, MsgButtons::Ok);
  }
  std::string ImageName(const BatchDisk& disk) const { return disk.id + "." + line_.form; }
  std::string ImagePath(const BatchDisk& disk) const { return folder_ + "/" + writer_.PayloadPath(ImageName(disk)); }
  bool Exists(const std::string& path) const { return access(path.c_str(), F_OK) == 0; }

  const LinuxCommandLine& line_;
  CommandContext& context_;
  const std::string folder_;
  CMessageLines messages_;  // the batch's own messages and questions
  CBatchList list_;
  CBatchSession session_;
  CBagItWriter writer_;
  std::map<std::string, CDiskChangeWatch> watches_;  // each drive's, since its last read or the start
  std::vector<std::string> drives_;  // "A:" or "B:", in turn
  size_t reads_ = 0;  // disks read so far
  int sessionFd_ = -1;
  time_t started_ = 0;
};

int BatchRun::LoadList() {
  std::string text;
  if (ReadWholeFile(line_.batchList, &text) != 0) {
    Fail(IDS_BATCH_LIST_UNREADABLE, line_.batchList, errno ? errno : EIO);
    return -1;
  }
  if (list_.Parse(text, line_.batchList) == 0) return 0;
  for (const std::string& error : list_.Errors())
    messages_.ShowMessage(0, error, MsgIcon::Stop, MsgButtons::Ok);
  return -1;
}

// The folder, made when it is new; a bag's payload folder; a folder that is
// a bag is only added to as a bag, and one that holds a plain batch never
// becomes one halfway.
int BatchRun::PrepareFolder() {
  if (mkdir(folder_.c_str(), 0777) != 0 && errno != EEXIST) {
    Fail(IDS_BATCH_FOLDER_FAILED, folder_, errno);
    return -1;
  }
  const bool isBag = Exists(folder_ + "/bagit.txt");
  if (isBag && !line_.bag) {
    Note(IDS_BATCH_IS_BAG, FormatMessageId(IDS_BATCH_IS_BAG, {folder_}), MsgIcon::Stop);
    return -1;
  }
  if (!isBag && line_.bag && Exists(folder_ + "/" + kSessionFile)) {
    Note(IDS_BATCH_NOT_BAG, FormatMessageId(IDS_BATCH_NOT_BAG, {folder_}), MsgIcon::Stop);
    return -1;
  }
  if (line_.bag && mkdir((folder_ + "/data").c_str(), 0777) != 0 && errno != EEXIST) {
    Fail(IDS_BATCH_FOLDER_FAILED, folder_ + "/data", errno);
    return -1;
  }
  return 0;
}

// The session's records, held for the whole batch: a second batch into the
// same folder is refused.
int BatchRun::LockSession() {
  const std::string path = folder_ + "/" + kSessionFile;
  sessionFd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (sessionFd_ < 0) {
    Fail(IDS_BATCH_FOLDER_FAILED, folder_, errno);
    return -1;
  }
  if (flock(sessionFd_, LOCK_EX | LOCK_NB) != 0) {
    Note(IDS_BATCH_BUSY, FormatMessageId(IDS_BATCH_BUSY, {folder_}), MsgIcon::Stop);
    return -1;
  }
  return 0;
}

// Reads the records. A last record that a crash cut short is taken off, so
// the next one begins on a line of its own.
int BatchRun::LoadSession() {
  std::string text;
  if (ReadWholeFile(folder_ + "/" + kSessionFile, &text) != 0) {
    Fail(IDS_BATCH_FOLDER_FAILED, folder_, errno ? errno : EIO);
    return -1;
  }
  const size_t whole = text.empty() ? 0 : text.find_last_of('\n') + 1;
  if (whole < text.size()) {
    if (ftruncate(sessionFd_, static_cast<off_t>(whole)) != 0 || fsync(sessionFd_) != 0) {
      Fail(IDS_BATCH_WRITE_FAILED, folder_ + "/" + kSessionFile, errno);
      return -1;
    }
    text.resize(whole);
    Note(IDS_BATCH_RECORD_CUT, FormatMessageId(IDS_BATCH_RECORD_CUT, {folder_ + "/" + kSessionFile}),
         MsgIcon::Exclamation);
  }
  const int leftOut = session_.LoadRecords(text);
  if (leftOut > 0)
    Note(IDS_BATCH_RECORDS_LEFT_OUT,
         FormatMessageId(IDS_BATCH_RECORDS_LEFT_OUT, {folder_ + "/" + kSessionFile, leftOut}),
         MsgIcon::Exclamation);
  return 0;
}

// The drives the disks alternate between. A device or image file given with
// --drive stands in for A:, the second for B:.
int BatchRun::ChooseDrives() {
  const char* letters[] = {"A:", "B:"};
  size_t next = 0;
  for (const std::string& drive : line_.drives) {
    if (EqualsNoCase(drive, "A:") || EqualsNoCase(drive, "B:")) {
      drives_.push_back(EqualsNoCase(drive, "A:") ? "A:" : "B:");
      continue;
    }
    while (next < 2 && std::find(drives_.begin(), drives_.end(), letters[next]) != drives_.end()) ++next;
    if (next >= 2) return -1;
    setenv(next == 0 ? "DISKWRIGHT_DRIVE_A" : "DISKWRIGHT_DRIVE_B", drive.c_str(), 1);
    drives_.push_back(letters[next++]);
  }
  if (drives_.empty()) drives_.push_back(line_.driveB ? "B:" : "A:");
  return 0;
}

// What a line typed at the prompt asks: Enter, s or q; false for any other
// line, which is asked again.
bool Answered(const std::string& answer, PromptAnswer* result) {
  if (answer.empty()) *result = PromptAnswer::Read;
  else if (answer == "s" || answer == "S") *result = PromptAnswer::Skip;
  else if (answer == "q" || answer == "Q") *result = PromptAnswer::Stop;
  else return false;
  return true;
}

// With --wait: the disk's change in the drive reads it; a terminal's line
// answers as without --wait. Polled, so that a signal is not missed.
PromptAnswer BatchRun::WaitForDisk(CDiskChangeWatch& watch) {
  const bool terminal = isatty(STDIN_FILENO) != 0;
  std::string answer;
  for (int tick = 0;; ++tick) {
    if (CancelSignal()) return PromptAnswer::Signal;
    if (tick % 5 == 0 && watch.Changed()) {
      std::fputc('\n', stderr);
      return PromptAnswer::Read;
    }
    struct pollfd ready = {STDIN_FILENO, POLLIN, 0};
    if (!terminal) ready.fd = -1;  // ignored by poll: the wait is the disk's alone
    if (poll(&ready, 1, 100) <= 0 || (ready.revents & (POLLIN | POLLHUP)) == 0) continue;
    char c;
    if (read(STDIN_FILENO, &c, 1) != 1) return PromptAnswer::Stop;
    if (c != '\n') {
      answer += c;
      continue;
    }
    PromptAnswer result;
    if (Answered(answer, &result)) return result;
    answer.clear();
  }
}

PromptAnswer BatchRun::Prompt(const BatchDisk& disk, const std::string& drive) {
  const std::string driveText = DriveText(drive);
  const bool terminal = isatty(STDERR_FILENO) != 0;
  const std::string description = terminal ? EscapeControlCharacters(disk.description) : disk.description;
  // The same words for every disk, a description or none, for scripts.
  const std::string prompt = FormatMessageId(IDS_BATCH_PROMPT, {disk.id, description, driveText});
  for (;;) {
    std::fprintf(stderr, "diskwright: %s ", prompt.c_str());
    std::fflush(stderr);
    PromptAnswer result = PromptAnswer::Stop;
    std::string answer;
    const bool got = !line_.wait && ReadAnswerLine(&answer);
    if (line_.wait) result = WaitForDisk(watches_[drive]);
    if (CancelSignal()) {
      std::fputc('\n', stderr);
      ShowCancelled(messages_);
      return PromptAnswer::Signal;
    }
    if (line_.wait) return result;
    // Typed on a terminal, the answer ended the prompt's line; from a pipe it did not.
    if (!got || isatty(STDIN_FILENO) == 0) std::fputc('\n', stderr);
    if (!got) return PromptAnswer::Stop;
    if (Answered(answer, &result)) return result;
  }
}

// One disk's read: the read command of the same options, its record
// appended to the session's, naming the disk's ID.
int BatchRun::RunDisk(const BatchDisk& disk, const std::string& drive, bool resume) {
  LinuxCommandLine read = line_;
  read.kind = LinuxCommandLine::READ;
  read.imagePath = ImagePath(disk);
  read.description = disk.description;
  read.logPath = folder_ + "/" + kSessionFile;
  read.batchId = disk.id;
  read.driveB = drive == "B:";
  read.resume = resume;
  return ReadCommand(read, context_);
}

// After a fresh read: a disk whose sectors equal another listed disk's was
// likely read twice. Yes takes this read back (its image, map and record);
// No, and no terminal, keeps both. True when the read stays.
bool BatchRun::KeepsSameSectors(const BatchDisk& disk, off_t recordsBefore) {
  if (!TakesBackSameSectors(session_, disk.id, ImageName(disk), messages_)) return true;
  unlink(ImagePath(disk).c_str());
  unlink(MapPathFor(ImagePath(disk)).c_str());
  if (ftruncate(sessionFd_, recordsBefore) != 0 || fsync(sessionFd_) != 0)
    Fail(IDS_BATCH_WRITE_FAILED, folder_ + "/" + kSessionFile, errno);
  LoadSession();
  return false;
}

// One listed disk: skipped when done, a resume offered when read with
// losses, else prompted for and read. False when the batch is to stop.
bool BatchRun::ReadOne(const BatchDisk& disk) {
  const std::string image = ImagePath(disk);
  const DiskState state = session_.StateOf(disk.id, ImageName(disk), Exists(image));
  if (state == DiskState::Done) {
    Note(IDS_BATCH_DONE_EARLIER, FormatMessageId(IDS_BATCH_DONE_EARLIER, {disk.id}));
    session_.Count(disk.id, DiskResult::DoneEarlier);
    return true;
  }
  bool resume = false;
  if (state == DiskState::WithLosses) {
    const long earlier = static_cast<long>(session_.LastRecord(disk.id)->unreadable);
    // Without a terminal only --resume resumes; the disk stays as it is.
    resume = line_.emergency &&
             (line_.resume ||
              (isatty(STDIN_FILENO) &&
               messages_.ShowMessage(IDS_RESUME_RESCUE, FormatMessageId(IDS_RESUME_RESCUE, {image, earlier}),
                                    MsgIcon::Question, MsgButtons::YesNo, MsgKind::ResumeRescue) == MsgAnswer::Yes));
    if (CancelSignal()) {
      session_.StopBySignal(CancelSignal());
      return false;
    }
    if (!resume) {
      Note(IDS_BATCH_LEFT_WITH_LOSSES, FormatMessageId(IDS_BATCH_LEFT_WITH_LOSSES, {disk.id, earlier, MapPathFor(image)}));
      session_.Count(disk.id, DiskResult::WithLosses);
      return true;
    }
  }
  for (;;) {
    const std::string drive = NextDrive();
    if (watches_.count(drive) == 0) watches_[drive].Start(LinuxFloppyDevice::PathForDrive(drive));
    const PromptAnswer answer = Prompt(disk, drive);
    if (answer == PromptAnswer::Signal) session_.StopBySignal(CancelSignal());
    if (answer == PromptAnswer::Signal || answer == PromptAnswer::Stop) return false;
    if (answer == PromptAnswer::Skip) {
      session_.Count(disk.id, DiskResult::Skipped);
      return true;
    }
    struct stat before;
    const off_t recordsBefore = fstat(sessionFd_, &before) == 0 ? before.st_size : -1;
    const int status = RunDisk(disk, drive, resume);
    ++reads_;
    // The next disk of this drive is the one put in after this read.
    watches_[drive].Start(LinuxFloppyDevice::PathForDrive(drive));
    if (status >= 128) {
      session_.StopBySignal(status - 128);
      return false;
    }
    LoadSession();
    // A read whose record could not be kept is not done for the batch: the
    // record is what the next run goes by.
    struct stat after;
    const bool recorded = fstat(sessionFd_, &after) == 0 && after.st_size > recordsBefore;
    if (status != 0 && status != 3) {
      session_.Count(disk.id, status == 4 ? DiskResult::Refused : DiskResult::Failed);
      return true;
    }
    if (!recorded) {
      session_.Count(disk.id, DiskResult::Failed);
      UpdateManifests({writer_.PayloadPath(ImageName(disk)), writer_.PayloadPath(ImageName(disk)) + ".map"});
      return true;
    }
    if (!resume && recordsBefore >= 0 && !KeepsSameSectors(disk, recordsBefore)) continue;
    session_.Count(disk.id, status == 0 ? DiskResult::Done : DiskResult::WithLosses);
    const std::string name = writer_.PayloadPath(ImageName(disk));
    UpdateManifests({name, name + ".map"});
    return true;
  }
}

// The manifests name every listed disk's image and map that the folder
// holds, an older one that a failed read left as it was too (a bag names
// every file of its payload); `changed` are checked afresh.
int BatchRun::UpdateManifests(const std::set<std::string>& changed) {
  std::vector<std::string> payload;
  for (const BatchDisk& disk : list_.Disks()) {
    const std::string image = ImagePath(disk);
    const std::string name = writer_.PayloadPath(ImageName(disk));
    if (Exists(image)) payload.push_back(name);
    if (Exists(MapPathFor(image))) payload.push_back(name + ".map");
  }
  if (writer_.SetPayload(payload, changed, messages_) != 0) return -1;
  BagInfo info;
  const time_t now = time(nullptr);
  info.baggingDate = UtcText(now, "%Y-%m-%d");
  info.sessionStarted = UtcText(started_, "%Y-%m-%dT%H:%M:%SZ");
  info.sessionUpdated = UtcText(now, "%Y-%m-%dT%H:%M:%SZ");
  info.software = std::string("diskwright ") + kProgramVersion;
  info.listed = static_cast<long>(list_.Disks().size());
  info.done = static_cast<long>(session_.CountOf(DiskResult::Done) + session_.CountOf(DiskResult::DoneEarlier));
  info.withLosses = static_cast<long>(session_.CountOf(DiskResult::WithLosses));
  info.skipped = static_cast<long>(session_.CountOf(DiskResult::Skipped));
  info.failed = static_cast<long>(session_.CountOf(DiskResult::Failed) + session_.CountOf(DiskResult::Refused));
  info.notRead = info.listed - info.done - info.withLosses - info.skipped - info.failed;
  return writer_.Write(info, messages_);
}

void BatchRun::ReadDisks() {
  const std::vector<BatchDisk>& disks = list_.Disks();
  size_t i = 0;
  while (i < disks.size() && ReadOne(disks[i])) ++i;
  for (; i < disks.size(); ++i) session_.Count(disks[i].id, DiskResult::NotRead);
}

void BatchRun::ShowSummary() {
  std::map<std::string, std::string> maps;
  for (const BatchDisk& disk : list_.Disks()) maps[disk.id] = MapPathFor(ImagePath(disk));
  for (const std::string& line : session_.SummaryLines(folder_, maps)) messages_.ShowLine("diskwright: " + line, false);
}

int BatchRun::Run() {
  started_ = time(nullptr);
  if (LoadList() != 0) return EXIT_REFUSED;
  if (ChooseDrives() != 0 || PrepareFolder() != 0 || LockSession() != 0 || LoadSession() != 0) return EXIT_REFUSED;
  writer_.LoadManifests();
  // A crash between a record and the manifests is made good first.
  if (UpdateManifests({}) != 0) return EXIT_REFUSED;
  ReadDisks();
  const int written = UpdateManifests({});
  ShowSummary();
  const int status = session_.ExitStatus();
  return written != 0 && status < EXIT_SIGNALLED ? EXIT_FAILED : status;
}

}  // namespace

int BatchCommand(const LinuxCommandLine& line, CommandContext& context) {
  SignalHandlers handlers;
  BatchRun run(line, context);
  return run.Run();
}

}  // namespace dw
