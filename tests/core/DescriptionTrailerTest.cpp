// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "DescriptionTrailer.h"
#include "Messages.h"
#include "OwnTrailer.h"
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
  // resize pads a short text with zeros and would cut one longer than the block, so the result has
  // exactly kTrailerSize bytes either way.
  block.resize(kTrailerSize, '\0');
  return block;
}

// Runs the parser over single blocks and checks all of its outputs: result, description, sector
// count and message. The byte \x01 ends a description, not the bracket, so a bracket or a whole
// sectors field before it is plain text. The sectors field that counts is looked for behind that
// end.
TEST(DescriptionTrailer, ReaderResultTable) {
  struct Case {
    const char* name;
    std::string block;
    // TRAILER_EMPTY does not mean that nothing was read: without an end byte the description is
    // empty, yet 21 sectors are still delivered. TRAILER_NEWER gives up both values, and a version
    // too large for an int must land there too instead of wrapping to a small number.
    int result;
    // Version 1 text starts at offset 32: the 17-byte tag plus 15 blanks. In the block filled with
    // 'x' the tag takes 15 bytes and 1009 follow, so 1024 - 32 = 992 characters are expected. That
    // block has no zero byte, so the text must stop at the block's end.
    std::string description;
    // Numbers are limited to 1000000000 in either direction instead of wrapping. Cut to 32 bits,
    // -4294967314 would come out as the harmless-looking -18, while the row expects -1000000000.
    int sectors;
    bool warned;
  } cases[] = {
      {"current format", Block("[FileVersion 002] [Description hello\x01] [SectorsPerTrack 18]"), 0, "hello", 18, false},
      {"empty description", Block("[FileVersion 002] [Description \x01] [SectorsPerTrack 18]"), TRAILER_EMPTY, "", 18, false},
      {"newer version", Block("[FileVersion 003] [Description hello\x01] [SectorsPerTrack 18]"), TRAILER_NEWER, "", 0, true},
      {"one-digit version", Block("[FileVersion 2] [Description hi\x01] [SectorsPerTrack 9]"), 0, "hi", 9, false},
      {"no end byte", Block("[FileVersion 002] [Description hello] [SectorsPerTrack 21]"), TRAILER_EMPTY, "", 21, false},
      {"no sectors field", Block("[FileVersion 002] [Description hello\x01]"), 0, "hello", 0, false},
      {"sectors field behind the description's end",
       Block("[FileVersion 002] [Description a [SectorsPerTrack 9]\x01] [SectorsPerTrack 18]"), 0,
       "a [SectorsPerTrack 9]", 18, false},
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
    // Both outputs start with values no row expects, so a path that returns without setting them
    // is caught, even when the result is TRAILER_NONE.
    std::string description = "stale";
    int sectors = -7;
    EXPECT_EQ(ParseDescriptionTrailer(c.block.data(), static_cast<int>(c.block.size()), &description, &sectors, sink),
              c.result)
        << c.name;
    EXPECT_EQ(description, c.description) << c.name;
    EXPECT_EQ(sectors, c.sectors) << c.name;
    // Comparing the whole list also fails on a repeated or additional message.
    EXPECT_EQ(sink.Ids(), c.warned ? std::vector<int>{IDS_NEWER_VERSION} : std::vector<int>{}) << c.name;
    if (c.warned) {
      EXPECT_EQ(sink.shown[0].icon, MsgIcon::Exclamation);
      EXPECT_EQ(sink.shown[0].text,
                "This image file was made with a newer version of Diskwright.\nYou should get the new version before "
                "continuing!");
    }
  }
}

// Blocks of the current layout, read alike by diskwright's reader and by
// diskhatch's own (which checks no version number).
TEST(DescriptionTrailer, BothReadersReadTheCurrentLayoutAlike) {
  using namespace std::string_literals;
  // Rows with a zero byte inside use the s suffix, which keeps the literal's full length. As plain
  // literals they would end at that zero and the text behind it would never reach the parsers.
  struct Case {
    const char* name;
    std::string block;  // as read; diskhatch's block is zero past it
    // Checked for ParseDescriptionTrailer only. The other reader is compared by its description
    // and sector count.
    int result;
    // The longest row fills the block exactly: 31 bytes up to the text, 970 of text, the end byte
    // and 22 for the rest make 1024. No zero byte follows, so both readers must stop at the
    // block's size. It also shows that reading is not bound to the writer's 255 characters.
    std::string description;
    // A field in front of a properly ended description is ignored and gives 0. Without an end byte
    // there is nothing to search behind, so the first field found counts and gives 9, not 18. A
    // number cut off after its first digit is taken as it stands, 1 for 18.
    int sectors;
  } cases[] = {
      {"720 kB", Block("[FileVersion 002] [Description Work disk\x01] [SectorsPerTrack 9]"), 0, "Work disk", 9},
      {"1440 kB", Block("[FileVersion 002] [Description Work disk\x01] [SectorsPerTrack 18]"), 0, "Work disk", 18},
      {"1680 kB", Block("[FileVersion 002] [Description Work disk\x01] [SectorsPerTrack 21]"), 0, "Work disk", 21},
      {"text ends at the first zero byte", Block("[FileVersion 002]\0[Description abc\x01] [SectorsPerTrack 18]"s),
       TRAILER_EMPTY, "", 0},
      {"zero inside the description", Block("[FileVersion 002] [Description ab\0cd\x01] [SectorsPerTrack 18]"s),
       TRAILER_EMPTY, "", 0},
      {"zero before the sectors field", Block("[FileVersion 002] [Description ab\x01]\0 [SectorsPerTrack 18]"s), 0,
       "ab", 0},
      {"description holding the sectors field",
       Block("[FileVersion 002] [Description [SectorsPerTrack 9]\x01] [SectorsPerTrack 18]"), 0,
       "[SectorsPerTrack 9]", 18},
      {"description holding only the sectors field", Block("[FileVersion 002] [Description [SectorsPerTrack 9]\x01]"),
       0, "[SectorsPerTrack 9]", 0},
      {"description holding brackets", Block("[FileVersion 002] [Description a] [b\x01] [SectorsPerTrack 9]"), 0,
       "a] [b", 9},
      {"sectors field before the description", Block("[FileVersion 002] [SectorsPerTrack 18] [Description x\x01]"), 0,
       "x", 0},
      {"no description end: first sectors field",
       Block("[FileVersion 002] [Description a [SectorsPerTrack 9]] [SectorsPerTrack 18]"), TRAILER_EMPTY, "", 9},
      {"no description field", Block("[FileVersion 002] [SectorsPerTrack 21]"), TRAILER_EMPTY, "", 21},
      {"blanks before the number", Block("[FileVersion 002] [Description x\x01] [SectorsPerTrack  18]"), 0, "x", 18},
      {"text filling the block",
       "[FileVersion 002] [Description " + std::string(970, 'x') + "\x01] [SectorsPerTrack 18]", 0,
       std::string(970, 'x'), 18},
      {"cut after the description", "[FileVersion 002] [Description hello\x01] ", 0, "hello", 0},
      {"cut inside the number", "[FileVersion 002] [Description hello\x01] [SectorsPerTrack 1", 0, "hello", 1},
      {"cut inside the description", "[FileVersion 002] [Description he", TRAILER_EMPTY, "", 0},
      {"cut inside the version tag", "[FileVers", TRAILER_NONE, "", 0},
      {"garbage", Block("\x01\x02[FileVersion 002] [Description x\x01]"), TRAILER_NONE, "", 0},
      {"garbage after the tag", "[FileVersion 002\xFF\xFE\x01\x01" + std::string(1000, '\xF6'), TRAILER_EMPTY, "", 0},
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    std::string description = "stale";
    int sectors = -7;
    // The true length is passed, so for the cut rows the parser must stop at the end of the string
    // and not at 1024.
    EXPECT_EQ(ParseDescriptionTrailer(c.block.data(), static_cast<int>(c.block.size()), &description, &sectors, sink),
              c.result)
        << c.name;
    EXPECT_EQ(description, c.description) << c.name;
    EXPECT_EQ(sectors, c.sectors) << c.name;
    EXPECT_TRUE(sink.Ids().empty()) << c.name;

    // ParseOwnTrailer gets no length, so it needs a full block. Short rows are padded with zeros
    // here, which end the text where the row ends.
    char block[kTrailerSize] = {};
    std::memcpy(block, c.block.data(), c.block.size() < sizeof block ? c.block.size() : sizeof block);
    const OwnTrailer own = ParseOwnTrailer(block);
    EXPECT_EQ(own.description, c.description) << "diskhatch: " << c.name;
    EXPECT_EQ(own.sectorsPerTrack, c.sectors) << "diskhatch: " << c.name;
  }
}

TEST(DescriptionTrailer, WriterLayoutOfA1440kImage) {
  TempDir dir;
  const std::string path = dir / "disk.img";
  // The filler is nonzero, so the zeros of the trailer and the image's own last byte can be told
  // apart below.
  WriteFileBytes(path, std::vector<unsigned char>(1474560, 0xF6));
  ASSERT_EQ(AppendDescriptionTrailer(path, "text", 18), 0);

  std::vector<unsigned char> bytes = ReadFileBytes(path);
  // 1474560 + 1024: the trailer is added behind the sector area and replaces none of it.
  ASSERT_EQ(bytes.size(), 1475584u);
  std::string trailer(bytes.end() - 1024, bytes.end());
  const std::string text = "[FileVersion 002] [Description text\x01] [SectorsPerTrack 18]";
  EXPECT_EQ(trailer.substr(0, text.size()), text);
  // The text takes 58 bytes, and the 966 behind it must all be zero, with no leftover memory
  // written to the file.
  EXPECT_EQ(trailer.find_first_not_of('\0', text.size()), std::string::npos);
  // The last byte of the sector area, directly before the trailer's opening bracket.
  EXPECT_EQ(bytes[1474559], 0xF6);

  test::TrailerContent read = test::TrailerOf(path);
  EXPECT_EQ(read.result, 0);
  EXPECT_EQ(read.description, "text");
  EXPECT_EQ(read.sectorsPerTrack, 18);
}

TEST(DescriptionTrailer, WriterCutsWhatTheFormatCannotCarry) {
  // The end byte and the zero byte would both end the text for a reader, so the writer stops
  // before either. The "ab\x01" literal is split because "cd" would otherwise be read as more hex
  // digits of the escape. The explicit length 5 keeps the characters behind the zero.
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
    // Compares the padding too. With 255 characters the text comes to 31 + 255 + 1 + 21 = 308
    // bytes, so the sectors field always has room behind the longest description.
    EXPECT_EQ(block, Block("[FileVersion 002] [Description " + c.stored + "\x01] [SectorsPerTrack 9]"));
  }
  // The folder does not exist, so the file can't be opened and the append reports -1.
  EXPECT_EQ(AppendDescriptionTrailer("/nonexistent/dir/x.img", "x", 18), -1);
}

// Images with the trailers the writer has always made read back as written,
// in both readers; so does a description holding a field's text.
TEST(DescriptionTrailer, WrittenTrailersReadBackInBothReaders) {
  TempDir dir;
  struct Case {
    // The sizes are 160 tracks of 512-byte sectors: 9 per track give 737280, 18 give 1474560 and
    // 21 give 1720320.
    long sectorArea;
    std::string description;
    int sectors;
    int result;
    // What comes back can be shorter than what was given: 300 characters return as 255, and text
    // holding \x01 returns only up to it. An empty description reads as TRAILER_EMPTY, but its
    // sector count survives.
    std::string read;
  } cases[] = {
      {737280, "Work disk", 9, 0, "Work disk"},
      {1474560, "Work disk", 18, 0, "Work disk"},
      {1720320, "Work disk", 21, 0, "Work disk"},
      {1474560, "", 18, TRAILER_EMPTY, ""},
      {737280, std::string(300, 'd'), 9, 0, std::string(255, 'd')},
      {737280, "[SectorsPerTrack 9]", 9, 0, "[SectorsPerTrack 9]"},
      {1474560, "[SectorsPerTrack 9]", 18, 0, "[SectorsPerTrack 9]"},
      {1474560, "disk 3] [SectorsPerTrack 21] [x", 18, 0, "disk 3] [SectorsPerTrack 21] [x"},
      {1720320, "[Description inner\x01 text", 21, 0, "[Description inner"},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "disk.img";
    // Start again from a bare sector area, so that the file holds just the one trailer of this
    // row.
    WriteFileBytes(path, std::vector<unsigned char>(static_cast<size_t>(c.sectorArea), 0xF6));
    ASSERT_EQ(AppendDescriptionTrailer(path, c.description, c.sectors), 0);
    RecordingSink sink;
    std::string description;
    int sectors = 0;
    EXPECT_EQ(ReadDescriptionTrailer(path, &description, &sectors, sink), c.result) << c.description;
    EXPECT_EQ(description, c.read) << c.description;
    EXPECT_EQ(sectors, c.sectors) << c.description;
    const OwnTrailer own = ReadOwnTrailer(path);
    EXPECT_EQ(own.description, c.read) << "diskhatch: " << c.description;
    EXPECT_EQ(own.sectorsPerTrack, c.sectors) << "diskhatch: " << c.description;
  }
}

TEST(DescriptionTrailer, ReaderOnFilesOfEveryShape) {
  TempDir dir;
  const std::string trailer = Block("[FileVersion 002] [Description short\x01] [SectorsPerTrack 9]");
  struct Case {
    const char* name;
    std::string content;
    // A file below 1024 bytes is parsed from its start: 100 bytes still cover the 58 of text, so
    // the description is found. In longer files only the last 1024 bytes count, whatever comes
    // before them. An empty file has nothing to parse and is TRAILER_UNREADABLE, unlike the
    // all-zero area, which is read and gives TRAILER_NONE.
    int result;
    std::string description;
    int version;  // ReadTrailerVersion: only a whole trailer has one
  } cases[] = {
      {"shorter than a trailer", trailer.substr(0, 100), 0, "short", 0},
      {"empty file", "", TRAILER_UNREADABLE, "", 0},
      {"bare sector area", std::string(1474560, '\0'), TRAILER_NONE, "", 0},
      {"raw image ending like a trailer", std::string(5000, 'x') + trailer, 0, "short", 2},
      {"trailer after a stream", "BZh91AY&SY" + std::string(3000, 'z') + trailer, 0, "short", 2},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "f.img";
    // Written with an explicit size because the contents hold zero bytes.
    WriteFileBytes(path, c.content.data(), c.content.size());
    RecordingSink sink;
    std::string description;
    int sectors = 0;
    EXPECT_EQ(ReadDescriptionTrailer(path, &description, &sectors, sink), c.result) << c.name;
    EXPECT_EQ(description, c.description) << c.name;
    EXPECT_EQ(ReadTrailerVersion(path), c.version) << c.name;
    // The same from a file open already, read to its end before.
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Leaves the position at the end with the end-of-file flag set. The overloads taking an open
    // file must therefore find the trailer by themselves and not read on from where the caller
    // stopped.
    while (std::fgetc(file) != EOF) {
    }
    std::string fromFile = "x";
    EXPECT_EQ(ReadDescriptionTrailer(file, &fromFile, &sectors, sink), c.result) << c.name;
    EXPECT_EQ(fromFile, c.description) << c.name;
    // Runs after another read on the same file, so it can't rely on the position that call left
    // behind.
    EXPECT_EQ(ReadTrailerVersion(file), c.version) << c.name;
    std::fclose(file);
  }
  RecordingSink sink;
  std::string description = "x";
  int sectors = 3;
  // Even when the file can't be opened both outputs are reset, so a caller never goes on with
  // values from an earlier image.
  EXPECT_EQ(ReadDescriptionTrailer(dir / "missing.img", &description, &sectors, sink), TRAILER_UNREADABLE);
  EXPECT_EQ(description, "");
  EXPECT_EQ(sectors, 0);
}

}  // namespace
}  // namespace dw
