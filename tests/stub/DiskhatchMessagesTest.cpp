// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DiskhatchMessages.h"
#include "JobMessages.h"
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
  EXPECT_EQ(HatchMessageText(9999), "");
  EXPECT_EQ(HatchIdForDiskwrightId(IDS_WRITE_PROTECTED), 7);
  // Every refusal of the write job's input is the stub's "Failed to read image file".
  for (int id : {IDS_NOT_AN_IMAGE_FILE, IDS_IMAGE_DAMAGED, IDS_IMAGE_SIZE_MISMATCH, IDS_READ_IMAGE_FAILED}) {
    EXPECT_EQ(HatchIdForDiskwrightId(id), 4) << id;
  }
  EXPECT_EQ(HatchMessageText(4), "Failed to read image file");
}

// The names stub/SharedMessages.txt marks "own": diskhatch carries them
// without their texts.
std::vector<std::string> MessagesCarriedWithoutText() {
  std::ifstream list(DW_SHARED_MESSAGES);
  std::vector<std::string> names;
  for (std::string line; std::getline(list, line);) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string name, mark;
    if (words >> name >> mark && mark == "own") names.push_back(name);
  }
  return names;
}

// A message carried without its text reaches the job as an empty text: the
// stub must show it exactly as it shows it with any text the job could have
// formatted.
TEST(DiskhatchMessages, EveryMessageCarriedWithoutItsTextShowsTheStubsOwn) {
  const std::map<std::string, int> ids = {
#define MESSAGE(name, id, text) {#name, id},
#define LINUX_MESSAGE(name, id, text) {#name, id},
#include "DiskwrightMessages.def"
#undef LINUX_MESSAGE
#undef MESSAGE
  };
  JobMessageContext context;
  context.drive = "B:";
  context.imagePath = "C:\\images\\disk.exe";
  context.lastWriteError = 21;
  const std::vector<std::string> names = MessagesCarriedWithoutText();
  ASSERT_FALSE(names.empty()) << DW_SHARED_MESSAGES;
  for (const std::string& name : names) {
    ASSERT_EQ(ids.count(name), 1u) << name;
    const int id = ids.at(name);
    Message carried;
    carried.id = id;
    const HatchMessage shown = HatchMessageForJob(carried, context);
    EXPECT_NE(shown.id, 0) << name;
    EXPECT_FALSE(shown.text.empty()) << name;
    for (const std::string& text : {std::string(MessageText(id)), FormatMessageId(id, {context.drive}),
                                    FormatMessageId(id, {context.imagePath}), FormatMessageId(id, {21}),
                                    FormatMessageId(id, {"1440 kB"})}) {
      carried.text = text;
      const HatchMessage m = HatchMessageForJob(carried, context);
      EXPECT_EQ(m.id, shown.id) << name << ": " << text;
      EXPECT_EQ(m.text, shown.text) << name << ": " << text;
    }
  }
}

}  // namespace
}  // namespace dw
