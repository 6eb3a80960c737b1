// SPDX-License-Identifier: MIT
#include "BatchSession.h"

#include "JsonFields.h"
#include "Messages.h"

namespace dw {

namespace {

// The exit statuses of the disks, best first.
constexpr int kStatusOrder[] = {0, 3, 1, 4};

// Skipped and unread disks do not worsen the status of a run; when a signal ended it, ExitStatus
// answers with that signal instead.
int StatusOf(DiskResult result) {
  switch (result) {
    case DiskResult::DoneEarlier:
    case DiskResult::Done:
    case DiskResult::Skipped:
    case DiskResult::NotRead:
      return 0;
    case DiskResult::WithLosses: return 3;
    case DiskResult::Failed: return 1;
    case DiskResult::Refused: return 4;
  }
  return 1;
}

// The place of a status in kStatusOrder, since the numbers themselves do not run from best to
// worst: 3 ranks 1, but 1 ranks 2. A status not in the table ranks as 0 does.
int Rank(int status) {
  for (int i = 0; i < 4; ++i)
    if (kStatusOrder[i] == status) return i;
  return 0;
}

// The file name of a record's image: after its last "/" (or "\\", as the
// Windows program's records name it; no ID holds either).
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Returns how many lines were left out, so 0 means that every line was taken. records_ keeps all
// records in file order, and last_ leads from an ID to the newest of them.
int CBatchSession::LoadRecords(const std::string& jsonl) {
  records_.clear();
  last_.clear();
  int leftOut = 0;
  size_t start = 0;
  while (start < jsonl.size()) {
    size_t end = jsonl.find('\n', start);
    // A last line without its newline was cut short.
    if (end == std::string::npos) {
      ++leftOut;
      break;
    }
    CJsonFields fields;
    const std::string line = jsonl.substr(start, end - start);
    start = end + 1;
    if (fields.Parse(line) != 0 || fields.String("id").empty()) {
      ++leftOut;
      continue;
    }
    BatchRecord record;
    record.id = fields.String("id");
    record.image = fields.String("image");
    record.sha256 = fields.String("sha256");
    // A record without an exit status gets -1, which StateOf takes as still to read and
    // SameSectorsAs passes over.
    record.exitStatus = fields.Number("exit_status", -1);
    record.unreadable = fields.Number("unreadable_sectors", 0);
    // The size before push_back is the index of the record about to be added. A later record of
    // the same ID replaces the index, so a disk read twice is judged by its second reading.
    last_[record.id] = records_.size();
    records_.push_back(record);
  }
  return leftOut;
}

// The pointer leads into records_ and holds only until the next LoadRecords; null when the ID has
// no record.
const BatchRecord* CBatchSession::LastRecord(const std::string& id) const {
  const auto found = last_.find(id);
  return found == last_.end() ? nullptr : &records_[found->second];
}

// A record counts only while its image is there under the expected name. With status 0 and image
// "data/D1.img", the name "D1.img" gives Done; if the file is gone or the name is now "D1.imz",
// the disk is to be read again.
DiskState CBatchSession::StateOf(const std::string& id, const std::string& imageName, bool imageExists) const {
  const BatchRecord* record = LastRecord(id);
  if (!record || !imageExists || BaseName(record->image) != imageName) return DiskState::ToRead;
  if (record->exitStatus == 0) return DiskState::Done;
  if (record->exitStatus == 3) return DiskState::WithLosses;
  return DiskState::ToRead;
}

std::string CBatchSession::SameSectorsAs(const std::string& id, const std::string& digest) const {
  // Without this, an empty digest would match any record that has none.
  if (digest.empty()) return std::string();
  for (const auto& entry : last_) {
    const BatchRecord& record = records_[entry.second];
    // Only the last record of each other ID is compared, and only if it ended with an image:
    // status 0, or 3 for one with losses.
    if (record.id == id || (record.exitStatus != 0 && record.exitStatus != 3)) continue;
    if (record.sha256 == digest) return record.id;
  }
  return std::string();
}

void CBatchSession::Count(const std::string& id, DiskResult result) { results_.emplace_back(id, result); }

size_t CBatchSession::CountOf(DiskResult result) const {
  size_t n = 0;
  for (const auto& entry : results_)
    if (entry.second == result) ++n;
  return n;
}

// A signal outweighs every result: SIGINT, which is 2, gives 130. Otherwise the worst by Rank is
// taken, so one disk with losses (3) and one failed (1) give 1.
int CBatchSession::ExitStatus() const {
  if (signal_) return 128 + signal_;
  int worst = 0;
  for (const auto& entry : results_)
    if (Rank(StatusOf(entry.second)) > Rank(worst)) worst = StatusOf(entry.second);
  return worst;
}

// The counts come first, then a line for each disk with losses, then one line of IDs for each
// group that has any. Disks done earlier count as done and refused ones as failed, so the counts
// add up to the total.
std::vector<std::string> CBatchSession::SummaryLines(const std::string& folder,
                                                     const std::map<std::string, std::string>& mapFor) const {
  const long done = static_cast<long>(CountOf(DiskResult::Done) + CountOf(DiskResult::DoneEarlier));
  const long failed = static_cast<long>(CountOf(DiskResult::Failed) + CountOf(DiskResult::Refused));
  std::vector<std::string> lines;
  lines.push_back(FormatMessageId(IDS_BATCH_SUMMARY,
                                  {folder, static_cast<long>(results_.size()), done,
                                   static_cast<long>(CountOf(DiskResult::WithLosses)),
                                   static_cast<long>(CountOf(DiskResult::Skipped)), failed,
                                   static_cast<long>(CountOf(DiskResult::NotRead))}));
  for (const auto& entry : results_) {
    if (entry.second != DiskResult::WithLosses) continue;
    const auto map = mapFor.find(entry.first);
    lines.push_back(FormatMessageId(IDS_BATCH_SUMMARY_LOSSES,
                                    {entry.first, map == mapFor.end() ? std::string() : map->second}));
  }
  struct Group {
    int id;
    // The two results listed together; a group of one result names it twice.
    DiskResult a, b;
  };
  const Group groups[] = {{IDS_BATCH_SUMMARY_SKIPPED, DiskResult::Skipped, DiskResult::Skipped},
                          {IDS_BATCH_SUMMARY_FAILED, DiskResult::Failed, DiskResult::Refused},
                          {IDS_BATCH_SUMMARY_NOT_READ, DiskResult::NotRead, DiskResult::NotRead}};
  for (const Group& group : groups) {
    std::string ids;
    for (const auto& entry : results_)
      if (entry.second == group.a || entry.second == group.b) ids += (ids.empty() ? "" : " ") + entry.first;
    if (!ids.empty()) lines.push_back(FormatMessageId(group.id, {ids}));
  }
  return lines;
}

// Compares the last record of `id`, so that reading must be among the loaded records already. It
// only asks and answers: true on Yes, while taking the image back is left to the caller. Any other
// answer is followed by a message that the image is kept.
bool TakesBackSameSectors(const CBatchSession& session, const std::string& id, const std::string& imageName,
                          MessageSink& sink) {
  const BatchRecord* record = session.LastRecord(id);
  if (!record) return false;
  const std::string same = session.SameSectorsAs(id, record->sha256);
  if (same.empty()) return false;
  const std::string text = FormatMessageId(IDS_BATCH_SAME_SECTORS, {id, same, record->sha256, imageName});
  if (sink.ShowMessage(IDS_BATCH_SAME_SECTORS, text, MsgIcon::Question, MsgButtons::YesNo) == MsgAnswer::Yes)
    return true;
  sink.ShowMessage(IDS_BATCH_SAME_KEPT, FormatMessageId(IDS_BATCH_SAME_KEPT, {id, same}), MsgIcon::Exclamation,
                   MsgButtons::Ok);
  return false;
}

}  // namespace dw
