// SPDX-License-Identifier: MIT
#include "RecordedRun.h"

#include "CancelSignals.h"
#include "RunJob.h"

namespace dw {

int RunRecorded(const LinuxCommandLine& line, CommandContext& context, JobKind kind, RecordedFunction run) {
  // Declared first and so destroyed last: cancel signals stay covered until Finish has returned.
  SignalHandlers handlers;
  CMessageLines messages(context.errors, line.replace, line.resume);
  CJobRecord record(line, context.args);
  // If the record cannot be opened, the job never starts and Finish is not called.
  if (record.Open(messages) != 0) return RefusedOrCancelled(messages);
  RecordedJob recorded;
  recorded.kind = kind;
  const int status = run(line, context, messages, &recorded);
  return record.Finish(recorded, context.transfer, status, messages);
}

}  // namespace dw
