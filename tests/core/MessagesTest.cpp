// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <set>

#include "Messages.h"

namespace dw {
namespace {

// Checks how message texts are filled in and looked up: FormatText puts arguments into a format,
// and MessageText and FormatMessageId reach texts by ID. An argument is inserted as plain text, so
// "%s" inside it stays as it is, and a missing one leaves an empty field.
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
  // The second member of insert's result is false for an ID already in the set, so a duplicate
  // fails and is printed.
  for (int i = 0; i < count; ++i) EXPECT_TRUE(ids.insert(table[i].id).second) << table[i].id;
  EXPECT_STREQ(MessageText(IDS_APP_TITLE), "Diskwright");
  EXPECT_EQ(FormatMessageId(IDS_FORMAT_MISMATCH, {1680}),
            "The floppy disk doesn't match the image file.\nIt needs to be formatted to 1680kB.");
  // An ID without an entry gives null, not an empty text.
  EXPECT_EQ(MessageText(1), nullptr);
  EXPECT_STREQ(MessageText(IDS_WRITE_IMAGE_FAILED), "Failed to write image file");
  EXPECT_STREQ(MessageText(IDS_READ_IMAGE_FAILED), "Failed to read image file");
}

}  // namespace
}  // namespace dw
