#include "DiskhatchMessages.h"

#include "Messages.h"

namespace dw {

namespace {

const HatchMessageEntry kDiskhatch[] = {
#define HATCH_MESSAGE(name, id, text, dwId) {id, #name, text, dwId},
#include "DiskhatchMessages.def"
#undef HATCH_MESSAGE
};

}  // namespace

const HatchMessageEntry* DiskhatchMessageTable(int* count) {
  *count = static_cast<int>(sizeof kDiskhatch / sizeof kDiskhatch[0]);
  return kDiskhatch;
}

const char* HatchMessageText(int id) {
  for (const HatchMessageEntry& e : kDiskhatch)
    if (e.id == id) return e.text;
  return nullptr;
}

int HatchIdForDiskwrightId(int diskwrightId) {
  for (const HatchMessageEntry& e : kDiskhatch)
    if (e.diskwrightId == diskwrightId) return e.id;
  if (IsImageRefusal(diskwrightId)) return IDS_HATCH_READ_IMAGE_FAILED;
  return 0;
}

}  // namespace dw
