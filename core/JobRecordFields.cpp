// SPDX-License-Identifier: MIT
#include "JobRecordFields.h"

namespace dw {

// Gives a job's kind its name and appends a finished transfer's results to the caller's record, in
// a fixed order.
const char* OperationName(JobKind kind) {
  switch (kind) {
    case JobKind::Read:
      return "read";
    case JobKind::Resume:
      return "resume";
    case JobKind::Write:
    // A verify follows a write and shares its name, so a record never says "verify".
    case JobKind::Verify:
      return "write";
    case JobKind::Compare:
      return "compare";
  }
  return "";
}

void AddTransferFields(CJsonObject& record, const RecordedTransfer& transfer) {
  record.StringOrNull("kind", transfer.kindText).String("image", transfer.image);
  record.String("description", transfer.description);
  record.StringOrNull("sha256", transfer.sha256);
  record.Number("unreadable_sectors", transfer.unreadable);
  // For other kinds the four fields below are absent, not null or zero.
  if (transfer.kind != JobKind::Resume) return;
  record.Number("identity_sectors_read", transfer.identitySectors);
  record.Number("sectors_read_again", transfer.sectorsReadAgain);
  record.String("map", transfer.map);
  record.Number("retries", transfer.retries);
}

}  // namespace dw
