// SPDX-License-Identifier: MIT
#include "BatchRun.h"

#include <ctime>
#include <map>
#include <set>

#include "DiskwrightDlg.h"
#include "ExitCodes.h"
#include "FileNames.h"
#include "ImageReader.h"
#include "JobRecordFields.h"
#include "Messages.h"
#include "ProgramVersion.h"
#include "RescueMap.h"
#include "Settings.h"
#include "Sha256.h"

namespace dw {

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string WithoutClosingSeparator(std::string path) {
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') && path[path.size() - 2] != ':')
    path.pop_back();
  return path;
}

// `path` made absolute, as a record names its image; as given when the
// system cannot tell.
std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return n > 0 && n < sizeof full ? std::string(full, n) : path;
}

// The system's text for `error`, without its closing line break.
std::string SystemText(DWORD error) {
  char text[512] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                 nullptr);
  std::string out = text;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
    out.pop_back();
  return out.empty() ? "error " + std::to_string(error) : out;
}

// How a disk ended, from the exit code of its read.
DiskResult ResultOf(int exitCode) {
  switch (exitCode) {
    case kExitDone: return DiskResult::Done;
    case kExitDoneWithLosses: return DiskResult::WithLosses;
    case kExitRefused: return DiskResult::Refused;
    default: return DiskResult::Failed;
  }
}

// The SHA-256 of the sector area of the image a read left, empty when it
// cannot be read back.
std::string SectorAreaDigest(const std::string& path, bool compressed) {
  class Quiet : public MessageSink {
    MsgAnswer Show(const Message&) override { return MsgAnswer::Ok; }
  } quiet;
  CImageReader reader;
  std::vector<unsigned char> area;
  if (reader.Open(path, compressed, quiet) != IMAGE_OPENED || reader.ReadAnySectorArea(&area) != IMAGE_OK)
    return std::string();
  return Sha256Hex(area.data(), area.size());
}

}  // namespace

CBatchRun::CBatchRun(CDiskwrightDlg& window, const CommandLineJob& job, const std::vector<std::string>& args)
    : window_(window),
      job_(job),
      args_(args),
      folder_(WithoutClosingSeparator(job.intoFolder)),
      manifest_(folder_, false) {}

CBatchRun::~CBatchRun() {
  if (sessionFile_ != INVALID_HANDLE_VALUE) CloseHandle(sessionFile_);
}

void CBatchRun::Fail(int id, const std::string& what, DWORD error) {
  window_.ShowMessage(id, FormatMessageId(id, {what, SystemText(error)}), MsgIcon::Stop, MsgButtons::Ok);
}

// The switches a batch needs, before anything is touched: its folder, a
// known form, and an emergency read only into .img images.
int CBatchRun::CheckSwitches() {
  if (job_.intoFolder.empty()) {
    window_.ShowMessage(IDS_BATCH_NEEDS_FOLDER, MessageText(IDS_BATCH_NEEDS_FOLDER), MsgIcon::Stop, MsgButtons::Ok);
    return -1;
  }
  if (job_.form != "img" && job_.form != "imz" && job_.form != "exe") {
    window_.ShowMessage(IDS_BATCH_FORM_UNKNOWN, FormatMessageId(IDS_BATCH_FORM_UNKNOWN, {job_.form}), MsgIcon::Stop,
                        MsgButtons::Ok);
    return -1;
  }
  if (g_settings.Emergency && job_.form != "img") {
    window_.ShowMessage(IDS_EMERGENCY_NEEDS_IMG, MessageText(IDS_EMERGENCY_NEEDS_IMG), MsgIcon::Stop, MsgButtons::Ok);
    return -1;
  }
  return 0;
}

int CBatchRun::LoadList() {
  std::string text;
  if (ReadWholeFile(job_.imagePath, &text) != 0) {
    Fail(IDS_BATCH_LIST_UNREADABLE, job_.imagePath, Exists(job_.imagePath) ? ERROR_READ_FAULT : ERROR_FILE_NOT_FOUND);
    return -1;
  }
  if (list_.Parse(text, job_.imagePath) == 0) return 0;
  std::string errors;
  for (const std::string& error : list_.Errors()) errors += (errors.empty() ? "" : "\n") + error;
  window_.ShowMessage(0, errors, MsgIcon::Stop, MsgButtons::Ok);
  return -1;
}

int CBatchRun::PrepareFolder() {
  if (CreateDirectoryA(folder_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  Fail(IDS_BATCH_FOLDER_FAILED, folder_, GetLastError());
  return -1;
}

// The session's records, held open for the whole batch: another program
// may read them, a second batch into the same folder is refused.
int CBatchRun::OpenSession() {
  sessionFile_ = CreateFileA(SessionPath().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (sessionFile_ != INVALID_HANDLE_VALUE) return 0;
  const DWORD error = GetLastError();
  if (error == ERROR_SHARING_VIOLATION) {
    window_.ShowMessage(IDS_BATCH_BUSY, FormatMessageId(IDS_BATCH_BUSY, {folder_}), MsgIcon::Stop, MsgButtons::Ok);
    return -1;
  }
  Fail(IDS_BATCH_FOLDER_FAILED, folder_, error);
  return -1;
}

// Reads the records. A last record that a crash cut short is taken off, so
// that the next one begins on a line of its own.
int CBatchRun::LoadSession() {
  std::string text;
  SetFilePointer(sessionFile_, 0, nullptr, FILE_BEGIN);
  char buffer[65536];
  DWORD got = 0;
  for (;;) {
    if (!ReadFile(sessionFile_, buffer, sizeof buffer, &got, nullptr)) {
      Fail(IDS_BATCH_FOLDER_FAILED, folder_, GetLastError());
      return -1;
    }
    if (got == 0) break;
    text.append(buffer, got);
  }
  const size_t whole = text.empty() ? 0 : text.find_last_of('\n') + 1;
  if (whole < text.size()) {
    if (RewriteSession(text.substr(0, whole)) != 0) return -1;
    window_.ShowMessage(IDS_BATCH_RECORD_CUT, FormatMessageId(IDS_BATCH_RECORD_CUT, {SessionPath()}),
                        MsgIcon::Exclamation, MsgButtons::Ok);
    text.resize(whole);
  }
  records_ = text;
  const int leftOut = session_.LoadRecords(text);
  if (leftOut > 0)
    window_.ShowMessage(IDS_BATCH_RECORDS_LEFT_OUT,
                        FormatMessageId(IDS_BATCH_RECORDS_LEFT_OUT, {SessionPath(), static_cast<long>(leftOut)}),
                        MsgIcon::Exclamation, MsgButtons::Ok);
  return 0;
}

// The session's file holds exactly `text`, durably. 0, or -1 after the message.
int CBatchRun::RewriteSession(const std::string& text) {
  DWORD written = 0;
  const bool ok = SetFilePointer(sessionFile_, 0, nullptr, FILE_BEGIN) == 0 &&
                  WriteFile(sessionFile_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size() && SetEndOfFile(sessionFile_) && FlushFileBuffers(sessionFile_);
  if (ok) {
    records_ = text;
    return 0;
  }
  Fail(IDS_BATCH_WRITE_FAILED, SessionPath(), GetLastError());
  return -1;
}

// Appends the record of a disk's read, the Linux program's fields that a
// Windows drive has, in one write, synced; a record written only in part is
// taken off again. 0, or -1 after the message.
int CBatchRun::AppendRecord(const BatchDisk& disk, int exitCode, long long started, double seconds) {
  const std::string image = ImagePath(disk);
  const bool done = exitCode == kExitDone || exitCode == kExitDoneWithLosses;
  const TransferState& state = window_.Transfer();
  RecordedTransfer transfer;
  transfer.kind = window_.Choices().resume ? JobKind::Resume : JobKind::Read;
  transfer.kindText = state.KindText();
  transfer.image = FullPath(image);
  transfer.description = disk.description;
  transfer.sha256 = done ? SectorAreaDigest(image, job_.form != "img") : std::string();
  transfer.unreadable = done ? state.unreadableSectors.load() : 0;
  transfer.identitySectors = state.identitySectors.load();
  transfer.sectorsReadAgain = state.resumedSectors.load();
  transfer.map = MapPathFor(transfer.image);
  transfer.retries = g_settings.Retries;
  CJsonObject record;
  record.String("time", UtcText(started)).String("id", disk.id);
  record.String("program", "diskwright").String("version", kProgramVersion);
  record.Strings("command_line", args_).String("operation", OperationName(transfer.kind));
  record.String("drive", g_settings.FDLetter);
  AddTransferFields(record, transfer);
  record.Number("exit_status", exitCode).Decimal("seconds", seconds, 1);
  const std::string text = record.Text() + "\n";
  DWORD written = 0;
  const bool ok = SetFilePointer(sessionFile_, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
                  WriteFile(sessionFile_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size() && FlushFileBuffers(sessionFile_);
  if (ok) {
    records_ += text;
    session_.LoadRecords(records_);
    return 0;
  }
  const DWORD error = GetLastError();
  RewriteSession(records_);
  Fail(IDS_BATCH_WRITE_FAILED, SessionPath(), error);
  return -1;
}

CBatchRun::Prompted CBatchRun::Prompt(const BatchDisk& disk) {
  const std::string text = FormatMessageId(IDS_BATCH_PROMPT_BOX, {disk.id, disk.description, g_settings.FDLetter});
  switch (window_.ShowMessage(IDS_BATCH_PROMPT_BOX, text, MsgIcon::Question, MsgButtons::YesNoCancel)) {
    case MsgAnswer::Yes: return Prompted::Read;
    case MsgAnswer::No: return Prompted::Skip;
    default: return Prompted::Stop;
  }
}

// After a fresh read: a disk whose sectors equal another listed disk's was
// likely read twice. Yes takes this read back (its image, map and record)
// and asks for the disk again; No keeps both. True when the read stays.
bool CBatchRun::KeepsSameSectors(const BatchDisk& disk, const std::string& recordsBefore) {
  if (!TakesBackSameSectors(session_, disk.id, ImageName(disk), window_)) return true;
  DeleteFileA(ImagePath(disk).c_str());
  DeleteFileA(MapPathFor(ImagePath(disk)).c_str());
  RewriteSession(recordsBefore);
  session_.LoadRecords(records_);
  return false;
}

// One listed disk: skipped when done; with losses, read again only in
// emergency mode (the read asks whether to resume); else prompted for and
// read. False when the batch is to stop.
bool CBatchRun::ReadOne(const BatchDisk& disk) {
  const std::string image = ImagePath(disk);
  const DiskState state = session_.StateOf(disk.id, ImageName(disk), Exists(image));
  if (state == DiskState::Done) {
    session_.Count(disk.id, DiskResult::DoneEarlier);
    return true;
  }
  if (state == DiskState::WithLosses && !g_settings.Emergency) {
    session_.Count(disk.id, DiskResult::WithLosses);
    return true;
  }
  for (;;) {
    const Prompted answer = Prompt(disk);
    if (answer == Prompted::Stop) return false;
    if (answer == Prompted::Skip) {
      session_.Count(disk.id, DiskResult::Skipped);
      return true;
    }
    const std::string recordsBefore = records_;
    const long long started = static_cast<long long>(time(nullptr));
    const DWORD timer = GetTickCount();
    const int exitCode = window_.ReadForBatch(image, disk.description);
    const double seconds = (GetTickCount() - timer) / 1000.0;
    if (exitCode == kExitCancelled) {
      cancelled_ = true;
      return false;
    }
    const bool recorded = AppendRecord(disk, exitCode, started, seconds) == 0;
    UpdateManifests(&disk);
    if (exitCode != kExitDone && exitCode != kExitDoneWithLosses) {
      session_.Count(disk.id, ResultOf(exitCode));
      return true;
    }
    // A read whose record could not be kept is not done for the batch: the
    // record is what the next run goes by.
    if (!recorded) {
      session_.Count(disk.id, DiskResult::Failed);
      return true;
    }
    if (!window_.Choices().resume && !KeepsSameSectors(disk, recordsBefore)) {
      UpdateManifests(&disk);
      continue;
    }
    session_.Count(disk.id, ResultOf(exitCode));
    return true;
  }
}

// The manifest names every listed disk's image and map that the folder
// holds, an older one that a failed read left as it was too; those of
// `disk`, when given, are read afresh, the others keep their checksums.
int CBatchRun::UpdateManifests(const BatchDisk* disk) {
  std::vector<std::string> payload;
  for (const BatchDisk& listed : list_.Disks()) {
    const std::string name = ImageName(listed);
    if (Exists(ImagePath(listed))) payload.push_back(name);
    if (Exists(MapPathFor(ImagePath(listed)))) payload.push_back(name + ".map");
  }
  std::set<std::string> changed;
  if (disk) changed = {ImageName(*disk), ImageName(*disk) + ".map"};
  if (manifest_.SetPayload(payload, changed, window_) != 0) return -1;
  return manifest_.Write(BagInfo(), window_);
}

void CBatchRun::ShowSummary() {
  std::map<std::string, std::string> maps;
  for (const BatchDisk& disk : list_.Disks()) maps[disk.id] = MapPathFor(ImagePath(disk));
  std::string text;
  for (const std::string& line : session_.SummaryLines(folder_, maps)) text += (text.empty() ? "" : "\n") + line;
  window_.ShowMessage(IDS_BATCH_SUMMARY, text, MsgIcon::Information, MsgButtons::Ok);
}

int CBatchRun::Run() {
  if (CheckSwitches() != 0) return kExitFailed;
  if (LoadList() != 0 || PrepareFolder() != 0 || OpenSession() != 0 || LoadSession() != 0) return kExitRefused;
  manifest_.LoadManifests();
  // A crash between a record and the manifest is made good first.
  if (UpdateManifests(nullptr) != 0) return kExitRefused;
  const std::vector<BatchDisk>& disks = list_.Disks();
  size_t i = 0;
  while (i < disks.size() && ReadOne(disks[i])) ++i;
  for (; i < disks.size(); ++i) session_.Count(disks[i].id, DiskResult::NotRead);
  const int written = UpdateManifests(nullptr);
  ShowSummary();
  if (cancelled_) return kExitCancelled;
  const int worst = session_.ExitStatus();
  if (written != 0 || worst == 1) return kExitFailed;
  return worst;
}

}  // namespace dw
