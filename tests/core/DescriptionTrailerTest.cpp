#include <gtest/gtest.h>

#include <string>

#include "DescriptionTrailer.h"
#include "Messages.h"
#include "RecordingSink.h"
#include "TempDir.h"
#include "TrailerOf.h"

namespace dw {
namespace {

using test::ReadFileBytes;
using test::RecordingSink;
using test::TempDir;
using test::WriteFileBytes;

// A 1024-byte block that begins with `text` and is zero after it.
std::string Block(const std::string& text) {
  std::string block = text;
  block.resize(kTrailerSize, '\0');
  return block;
}

TEST(DescriptionTrailer, ReaderResultTable) {
  struct Case {
    const char* name;
    std::string block;
    int result;
    std::string description;
    int sectors;
    bool warned;
  } cases[] = {
      {"current format", Block("[FileVersion 002] [Description hello\x01] [SectorsPerTrack 18]"), 0, "hello", 18, false},
      {"empty description", Block("[FileVersion 002] [Description \x01] [SectorsPerTrack 18]"), TRAILER_EMPTY, "", 18, false},
      {"newer version", Block("[FileVersion 003] [Description hello\x01] [SectorsPerTrack 18]"), TRAILER_NEWER, "", 0, true},
      {"one-digit version", Block("[FileVersion 2] [Description hi\x01] [SectorsPerTrack 9]"), 0, "hi", 9, false},
      {"no end byte", Block("[FileVersion 002] [Description hello] [SectorsPerTrack 21]"), TRAILER_EMPTY, "", 21, false},
      {"no sectors field", Block("[FileVersion 002] [Description hello\x01]"), 0, "hello", 0, false},
      {"first sectors field wins",
       Block("[FileVersion 002] [Description a [SectorsPerTrack 9]\x01] [SectorsPerTrack 18]"), 0,
       "a [SectorsPerTrack 9]", 9, false},
      {"raw image", Block(std::string(1024, '\xF6')), TRAILER_NONE, "", 0, false},
      {"version 1", Block("[FileVersion 001]" + std::string(15, ' ') + "legacy text"), 0, "legacy text", 0, false},
      {"version without digits", Block("[FileVersion abc] [Description x\x01] [SectorsPerTrack 18]"), TRAILER_EMPTY,
       "", 0, false},
      {"huge sectors field", Block("[FileVersion 002] [Description x\x01] [SectorsPerTrack 99999999999999999999]"),
       0, "x", 1000000000, false},
      {"huge negative sectors field", Block("[FileVersion 002] [Description x\x01] [SectorsPerTrack -4294967314]"),
       0, "x", -1000000000, false},
      {"huge version", Block("[FileVersion 99999999999999] [Description x\x01]"), TRAILER_NEWER, "", 0, true},
      {"version 1 filling the block", "[FileVersion 1]" + std::string(1024 - 15, 'x'), 0, std::string(1024 - 32, 'x'),
       0, false},
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    std::string description = "stale";
    int sectors = -7;
    EXPECT_EQ(ParseDescriptionTrailer(c.block.data(), static_cast<int>(c.block.size()), &description, &sectors, sink),
              c.result)
        << c.name;
    EXPECT_EQ(description, c.description) << c.name;
    EXPECT_EQ(sectors, c.sectors) << c.name;
    EXPECT_EQ(sink.Ids(), c.warned ? std::vector<int>{IDS_NEWER_VERSION} : std::vector<int>{}) << c.name;
    if (c.warned) {
      EXPECT_EQ(sink.shown[0].icon, MsgIcon::Exclamation);
      EXPECT_EQ(sink.shown[0].text,
                "This image file was made with a newer version of Diskwright.\nYou should get the new version before "
                "continuing!");
    }
  }
}

TEST(DescriptionTrailer, WriterLayoutOfA1440kImage) {
  TempDir dir;
  const std::string path = dir / "disk.img";
  WriteFileBytes(path, std::vector<unsigned char>(1474560, 0xF6));
  ASSERT_EQ(AppendDescriptionTrailer(path, "text", 18), 0);

  std::vector<unsigned char> bytes = ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), 1475584u);
  std::string trailer(bytes.end() - 1024, bytes.end());
  const std::string text = "[FileVersion 002] [Description text\x01] [SectorsPerTrack 18]";
  EXPECT_EQ(trailer.substr(0, text.size()), text);
  EXPECT_EQ(trailer.find_first_not_of('\0', text.size()), std::string::npos);
  EXPECT_EQ(bytes[1474559], 0xF6);

  test::TrailerContent read = test::TrailerOf(path);
  EXPECT_EQ(read.result, 0);
  EXPECT_EQ(read.description, "text");
  EXPECT_EQ(read.sectorsPerTrack, 18);
}

TEST(DescriptionTrailer, WriterCutsWhatTheFormatCannotCarry) {
  struct Case {
    std::string description;
    std::string stored;
  } cases[] = {
      {std::string(300, 'd'), std::string(255, 'd')},
      {"", ""},
      {std::string("ab\x01" "cd", 5), "ab"},
      {std::string("ab\0cd", 5), "ab"},
  };
  for (const Case& c : cases) {
    std::string block = BuildDescriptionTrailer(c.description, 9);
    ASSERT_EQ(block.size(), 1024u);
    EXPECT_EQ(block, Block("[FileVersion 002] [Description " + c.stored + "\x01] [SectorsPerTrack 9]"));
  }
  EXPECT_EQ(AppendDescriptionTrailer("/nonexistent/dir/x.img", "x", 18), -1);
}

TEST(DescriptionTrailer, ReaderOnFilesOfEveryShape) {
  TempDir dir;
  const std::string trailer = Block("[FileVersion 002] [Description short\x01] [SectorsPerTrack 9]");
  struct Case {
    const char* name;
    std::string content;
    int result;
    std::string description;
  } cases[] = {
      {"shorter than a trailer", trailer.substr(0, 100), 0, "short"},
      {"empty file", "", TRAILER_UNREADABLE, ""},
      {"bare sector area", std::string(1474560, '\0'), TRAILER_NONE, ""},
      {"raw image ending like a trailer", std::string(5000, 'x') + trailer, 0, "short"},
      {"trailer after a stream", "BZh91AY&SY" + std::string(3000, 'z') + trailer, 0, "short"},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "f.img";
    WriteFileBytes(path, c.content.data(), c.content.size());
    RecordingSink sink;
    std::string description;
    int sectors = 0;
    EXPECT_EQ(ReadDescriptionTrailer(path, &description, &sectors, sink), c.result) << c.name;
    EXPECT_EQ(description, c.description) << c.name;
  }
  RecordingSink sink;
  std::string description = "x";
  int sectors = 3;
  EXPECT_EQ(ReadDescriptionTrailer(dir / "missing.img", &description, &sectors, sink), TRAILER_UNREADABLE);
  EXPECT_EQ(description, "");
  EXPECT_EQ(sectors, 0);
}

}  // namespace
}  // namespace dw
