#include <gtest/gtest.h>

#include <set>

#include "DiskhatchMessages.h"
#include "Messages.h"

namespace dw {
namespace {

TEST(DiskhatchMessages, TableHasUniqueIdsAndTheSharedTextsOfDiskwright) {
  int count = 0;
  const HatchMessageEntry* hatch = DiskhatchMessageTable(&count);
  std::set<int> ids;
  for (int i = 0; i < count; ++i) {
    EXPECT_TRUE(ids.insert(hatch[i].id).second) << hatch[i].id;
    // A stub message that stands for a diskwright message has the same text.
    if (hatch[i].diskwrightId != 0 && hatch[i].id != IDS_HATCH_APP_TITLE) {
      EXPECT_EQ(HatchMessageText(hatch[i].id), MessageText(hatch[i].diskwrightId)) << hatch[i].id;
    }
  }
  EXPECT_EQ(HatchMessageText(IDS_HATCH_APP_TITLE), "Diskhatch");
  EXPECT_EQ(HatchMessageText(15), "");
  EXPECT_EQ(HatchIdForDiskwrightId(IDS_WRITE_PROTECTED), 7);
  // Every refusal of the write job's input is the stub's "Failed to read image file".
  for (int id : {IDS_NOT_AN_IMAGE_FILE, IDS_IMAGE_DAMAGED, IDS_IMAGE_SIZE_MISMATCH, IDS_READ_IMAGE_FAILED}) {
    EXPECT_EQ(HatchIdForDiskwrightId(id), 4) << id;
  }
  EXPECT_EQ(HatchMessageText(4), "Failed to read image file");
}

}  // namespace
}  // namespace dw
