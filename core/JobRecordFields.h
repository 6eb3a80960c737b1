// SPDX-License-Identifier: MIT
// The fields that the job records of both programs share (the Linux
// program's --log, a batch's session.jsonl on Linux and Windows): the
// operation's name, and what the job did with which image, in the order the
// records give them.
#pragma once

#include <string>

#include "JobEvents.h"
#include "JsonText.h"

namespace dw {

// The operation a record names: "read", "resume", "write" or "compare".
const char* OperationName(JobKind kind);

// What a transfer did, for its record.
struct RecordedTransfer {
  JobKind kind = JobKind::Read;
  std::string kindText;     // "1440 kB", empty when no medium was known
  std::string image;        // the image's path
  std::string description;  // a read's new description, the image's for a write or compare
  std::string sha256;       // of the sector area, empty when the job did not get so far
  long long unreadable = 0;
  // A resume: what it read to know the disk, what it read again, the map, the passes.
  long long identitySectors = 0;
  long long sectorsReadAgain = 0;
  std::string map;
  int retries = 0;
};

// Appends "kind", "image", "description", "sha256", "unreadable_sectors"
// and, for a resume, "identity_sectors_read", "sectors_read_again", "map"
// and "retries".
void AddTransferFields(CJsonObject& record, const RecordedTransfer& transfer);

}  // namespace dw
