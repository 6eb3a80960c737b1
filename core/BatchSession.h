// SPDX-License-Identifier: MIT
// What a batch knows of its folder and what it has done: the last record of
// each ID in the session's records (which disks are done exactly, with
// losses, or still to read), the disk an earlier one equals by the SHA-256
// of its sector area, and the tally of this run with its summary and exit
// status. Nothing here touches a file or a drive.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "BatchList.h"
#include "MessageSink.h"

namespace dw {

// Where a listed disk stands before this run reads it.
enum class DiskState {
  ToRead,      // no record that it is done, or its image is gone
  Done,        // read exactly: skipped
  WithLosses,  // read with unreadable sectors: a resume is offered
};

// How one disk ended in this run.
enum class DiskResult {
  DoneEarlier,       // done exactly in an earlier run
  Done,              // read exactly
  WithLosses,        // read (or left) with unreadable sectors
  Skipped,           // the user answered "s"
  Failed,            // the read failed (1)
  Refused,           // the read was refused, nothing changed (4)
  NotRead,           // the batch stopped before it
};

struct BatchRecord {
  std::string id;
  std::string image;   // as the record names it
  std::string sha256;  // of the sector area, empty when not done
  long long exitStatus = -1;
  long long unreadable = 0;
};

class CBatchSession {
 public:
  // Takes the session's records, one JSON line each. Lines that do not
  // parse or name no ID (a record cut short by a crash) are left out and
  // counted. Returns the number left out.
  int LoadRecords(const std::string& jsonl);

  // The last record of `id`, or nullptr.
  const BatchRecord* LastRecord(const std::string& id) const;

  // Where `id` stands when its image `imageName` (the record's file name
  // without its folder) exists or not.
  DiskState StateOf(const std::string& id, const std::string& imageName, bool imageExists) const;

  // The listed ID, other than `id`, whose last record is done with the
  // sector-area SHA-256 `digest`; empty when none is.
  std::string SameSectorsAs(const std::string& id, const std::string& digest) const;

  // This run's tally: how disk `id` ended (in list order, once each).
  void Count(const std::string& id, DiskResult result);
  // Stopped by signal `signal`: the exit status becomes 128 + signal.
  void StopBySignal(int signal) { signal_ = signal; }

  // The worst of the disks, in the order 0 (done), 3 (with losses),
  // 1 (failed), 4 (refused); skipped and unread disks count for nothing;
  // 128 + N when a signal stopped the batch.
  int ExitStatus() const;

  // The closing lines: the count of each result, then the IDs with losses
  // (each with its map), skipped, failed and not read. `mapFor` gives the
  // map's path of an ID.
  std::vector<std::string> SummaryLines(const std::string& folder,
                                        const std::map<std::string, std::string>& mapFor) const;

  size_t CountOf(DiskResult result) const;

 private:
  std::vector<BatchRecord> records_;
  std::map<std::string, size_t> last_;  // ID -> index of its last record
  std::vector<std::pair<std::string, DiskResult>> results_;
  int signal_ = 0;
};

// After a fresh read of `id` into `imageName`: when its sectors equal
// another listed disk's, asks whether the same disk was read twice
// (IDS_BATCH_SAME_SECTORS); No keeps both, and says so. True when the answer
// was Yes: the caller takes the read back (its image, map and record) and
// asks for the disk again.
bool TakesBackSameSectors(const CBatchSession& session, const std::string& id, const std::string& imageName,
                          MessageSink& sink);

}  // namespace dw
