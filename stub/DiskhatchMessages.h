// SPDX-License-Identifier: MIT
// diskhatch's string table (DiskhatchMessages.def) and how the messages of
// the write job it shares with diskwright map onto it.
#pragma once

#include <string>

namespace dw {

enum DiskhatchMessage : int {
#define HATCH_MESSAGE(name, id, text, dwId) name = id,
#include "DiskhatchMessages.def"
#undef HATCH_MESSAGE
};

struct HatchMessageEntry {
  int id;
  int diskwrightId;  // 0 when the stub alone uses it
};

// The whole table, in ID order, for generators and checks.
const HatchMessageEntry* DiskhatchMessageTable(int* count);

// Text of a diskhatch string; empty when the ID has none. The shipped
// diskhatch reads it from its string table (DiskhatchResourceTexts.cpp),
// which the build makes from DiskhatchMessages.def; everywhere else it comes
// from that file itself (DiskhatchMessageTexts.cpp).
std::string HatchMessageText(int id);
// The diskhatch ID for the diskwright ID that the shared code raised, or 0.
// The write job's refusals of its input all map to the stub's IDS_HATCH_READ_IMAGE_FAILED.
int HatchIdForDiskwrightId(int diskwrightId);

}  // namespace dw
