// SPDX-License-Identifier: MIT
#include "DiskhatchMessages.h"

#include "Messages.h"

namespace dw {

namespace {

const HatchMessageEntry kDiskhatch[] = {
#define HATCH_MESSAGE(name, id, text, dwId) {id, dwId},
#include "DiskhatchMessages.def"
#undef HATCH_MESSAGE
};

}  // namespace

const HatchMessageEntry* DiskhatchMessageTable(int* count) {
  *count = static_cast<int>(sizeof kDiskhatch / sizeof kDiskhatch[0]);
  return kDiskhatch;
}

int HatchIdForDiskwrightId(int diskwrightId) {
  for (const HatchMessageEntry& e : kDiskhatch)
    if (e.diskwrightId == diskwrightId) return e.id;
  // The write job's refusals of its image (not a file, damaged, wrong
  // size): the stub has one text for them all.
  if (diskwrightId == IDS_NOT_AN_IMAGE_FILE || diskwrightId == IDS_IMAGE_DAMAGED ||
      diskwrightId == IDS_IMAGE_SIZE_MISMATCH)
    return IDS_HATCH_READ_IMAGE_FAILED;
  return 0;
}

}  // namespace dw
