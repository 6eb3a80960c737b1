#include <gtest/gtest.h>

#include <set>

#include "Messages.h"

namespace dw {
namespace {

TEST(Messages, FormatFillsFieldsInOrderAndNeverReadsArgumentsAsFormats) {
  struct Case {
    const char* format;
    std::string expected;
    std::string got;
  } cases[] = {
      {"Unable to open %s", "Unable to open A:", FormatText("Unable to open %s", {"A:"})},
      {"%d kB copied (%s kB/sec)", "10 kB copied (0 kB/sec)", FormatText("%d kB copied (%s kB/sec)", {10, "0"})},
      {"Progress [%d%%]", "Progress [42%]", FormatText("Progress [%d%%]", {42})},
      {"user text", "x %s %d y", FormatText("x %s", {"%s %d y"})},
      {"missing argument", "a  b", FormatText("a %s b")},
      {"negative error", "error: -5", FormatText("error: %d", {-5})},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.format;
}

TEST(Messages, TablesHaveUniqueIdsAndTheExactTexts) {
  int count = 0;
  const MessageEntry* table = DiskwrightMessageTable(&count);
  std::set<int> ids;
  for (int i = 0; i < count; ++i) EXPECT_TRUE(ids.insert(table[i].id).second) << table[i].id;
  EXPECT_STREQ(MessageText(IDS_APP_TITLE), "Diskwright");
  EXPECT_EQ(FormatMessageId(IDS_FORMAT_MISMATCH, {1680}),
            "The floppy disk doesn't match the image file.\nIt needs to be formatted to 1680kB.");
  EXPECT_EQ(MessageText(1), nullptr);
  EXPECT_STREQ(MessageText(IDS_WRITE_IMAGE_FAILED), "Failed to write image file");
  EXPECT_STREQ(MessageText(IDS_READ_IMAGE_FAILED), "Failed to read image file");

  const HatchMessageEntry* hatch = DiskhatchMessageTable(&count);
  ids.clear();
  for (int i = 0; i < count; ++i) {
    EXPECT_TRUE(ids.insert(hatch[i].id).second) << hatch[i].id;
    // A stub message that stands for a diskwright message has the same text.
    if (hatch[i].diskwrightId != 0 && hatch[i].id != IDS_HATCH_APP_TITLE) {
      EXPECT_STREQ(hatch[i].text, MessageText(hatch[i].diskwrightId)) << hatch[i].id;
    }
  }
  EXPECT_STREQ(HatchMessageText(IDS_HATCH_APP_TITLE), "Diskhatch");
  EXPECT_EQ(HatchIdForDiskwrightId(IDS_WRITE_PROTECTED), 7);
  // Every refusal of the write job's input is the stub's "Failed to read image file".
  for (int id : {IDS_NOT_AN_IMAGE_FILE, IDS_IMAGE_DAMAGED, IDS_IMAGE_SIZE_MISMATCH, IDS_READ_IMAGE_FAILED}) {
    EXPECT_EQ(HatchIdForDiskwrightId(id), 4) << id;
  }
  EXPECT_STREQ(HatchMessageText(4), "Failed to read image file");
}

}  // namespace
}  // namespace dw
