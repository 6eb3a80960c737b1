// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "Messages.h"
#include "RescueMap.h"
#include "RecordingSink.h"
#include "StartChecks.h"
#include "Sha256sum.h"
#include "TempDir.h"

namespace dw {
namespace {

using test::RecordingSink;
using test::TempDir;
using test::WriteFileBytes;

// Runs CheckStartRead over a table: settings and scripted answers go in, the return value and the
// exact sequence of message IDs come out. A result of 0 lets the read start, -1 stops it. A path
// on A: or B: is refused even with Suppress set. Suppress skips the question about the compatible
// form but not the one about replacing a file. An emergency read accepts .img in upper or lower
// case and refuses .imz and .exe.
TEST(StartChecks, ReadHandlerChecksInOrder) {
  TempDir dir;
  const std::string existing = dir / "old.img";
  const std::string readOnly = dir / "ro.imz";
  WriteFileBytes(existing, "x", 1);
  WriteFileBytes(readOnly, "x", 1);
  // A file that exists but cannot be written is refused outright, without the replace question
  // that old.img gets.
  chmod(readOnly.c_str(), 0444);

  struct Case {
    const char* name;
    std::string path;
    int suppress, compatible, emergency;
    std::vector<MsgAnswer> answers;
    int result;
    std::vector<int> ids;
  } cases[] = {
      {"floppy path, other drive", "b:\\x.img", 0, 0, 0, {}, -1, {IDS_OUTPUT_ON_FLOPPY}},
      {"floppy path", "A:x.imz", 1, 0, 0, {}, -1, {IDS_OUTPUT_ON_FLOPPY}},
      {"new file", dir / "new.imz", 0, 0, 0, {}, 0, {}},
      {"compatible asks first", dir / "new.img", 0, 1, 0, {MsgAnswer::Yes}, 0, {IDS_COMPATIBLE_NO_DESCRIPTION}},
      {"compatible, No", dir / "new.img", 0, 1, 0, {MsgAnswer::No}, -1, {IDS_COMPATIBLE_NO_DESCRIPTION}},
      {"compatible, suppressed", dir / "new.img", 1, 1, 0, {}, 0, {}},
      {"compatible does not ask for .imz", dir / "new.imz", 0, 1, 0, {}, 0, {}},
      {"emergency refuses .imz", dir / "new.imz", 0, 0, 1, {}, -1, {IDS_EMERGENCY_NEEDS_IMG}},
      {"emergency refuses .exe", dir / "new.EXE", 0, 0, 1, {}, -1, {IDS_EMERGENCY_NEEDS_IMG}},
      {"emergency accepts .IMG", dir / "new.IMG", 0, 0, 1, {}, 0, {}},
      {"existing file, Yes", existing, 1, 0, 0, {MsgAnswer::Yes}, 0, {IDS_REPLACE_FILE}},
      {"existing file, No", existing, 0, 0, 0, {MsgAnswer::No}, -1, {IDS_REPLACE_FILE}},
      {"read-only file", readOnly, 0, 0, 0, {}, -1, {IDS_READ_ONLY}},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.Suppress = c.suppress;
    settings.Compatible = c.compatible;
    settings.Emergency = c.emergency;
    RecordingSink sink;
    sink.answers.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(CheckStartRead(c.path, settings, sink), c.result) << c.name;
    EXPECT_EQ(sink.Ids(), c.ids) << c.name;
  }

  RecordingSink sink;
  CheckStartRead(readOnly, Settings(), sink);
  EXPECT_EQ(sink.shown[0].text, readOnly + " is read only");
  EXPECT_EQ(sink.shown[0].icon, MsgIcon::Stop);
  // Without this, shown[0] would still be the read-only message of the call before.
  sink.shown.clear();
  CheckStartRead(existing, Settings(), sink);
  EXPECT_EQ(sink.shown[0].text, existing + " already exists.\nDo you want to replace it?");
  EXPECT_EQ(sink.shown[0].icon, MsgIcon::Question);
  EXPECT_EQ(sink.shown[0].buttons, MsgButtons::YesNo);
}

// An emergency read into an image whose map names unreadable sectors offers
// to read only those; No goes on to the replace question.
TEST(StartChecks, AnEarlierEmergencyReadsMapOffersToReadOnlyItsUnreadableSectors) {
  TempDir dir;
  const std::string image = dir / "rescue.img";
  // 1474560 bytes are the 2880 sectors of a 1440 kB disk. The 1024 bytes behind them are not disk
  // data, and a map made for 1474560 must still fit this file.
  const std::vector<unsigned char> bytes(1474560 + 1024, 0x11);
  WriteFileBytes(image, bytes);
  const std::string lossy = FormatRescueMap(1474560, {5, 1000, 2870}, 0);
  const std::string clean = FormatRescueMap(1474560, {}, 0);
  const std::string other = FormatRescueMap(737280, {5}, 0);
  const std::string single = FormatRescueMap(1474560, {1000}, 0);
  // The checksum in a map covers the disk's sectors without the 1024 bytes behind them, so `named`
  // fits the image although the file is longer.
  const std::vector<unsigned char> area(bytes.begin(), bytes.begin() + 1474560);
  const std::string named = FormatRescueMap(1474560, {5, 1000, 2870}, 0, test::Sha256sum(area));
  std::vector<unsigned char> otherArea = area;
  // Flips one bit in the first byte of sector 7 (offset 3584). The map does not list sector 7 as
  // unreadable, so the difference lies in data the map counts as read.
  otherArea[512 * 7] ^= 1;
  const std::string namedOther = FormatRescueMap(1474560, {5, 1000, 2870}, 0, test::Sha256sum(otherArea));
  // The "No and No" row queues no answers: it relies on the sink answering No when nothing is
  // queued, which declines the resume and then the replacing.
  struct Case {
    const char* name;
    std::string map;  // "" : no map
    int emergency;
    std::vector<MsgAnswer> answers;
    int result;
    bool resume;
    std::vector<int> ids;
  } cases[] = {
      {"Yes reads only those sectors", lossy, 1, {MsgAnswer::Yes}, 0, true, {IDS_RESUME_RESCUE}},
      {"No asks to replace", lossy, 1, {MsgAnswer::No, MsgAnswer::Yes}, 0, false, {IDS_RESUME_RESCUE, IDS_REPLACE_FILE}},
      {"No and No", lossy, 1, {}, -1, false, {IDS_RESUME_RESCUE, IDS_REPLACE_FILE}},
      {"one sector, said so", single, 1, {MsgAnswer::Yes}, 0, true, {IDS_RESUME_RESCUE_ONE}},
      {"a normal read only replaces", lossy, 0, {MsgAnswer::Yes}, 0, false, {IDS_REPLACE_FILE}},
      {"a map without unreadable sectors", clean, 1, {MsgAnswer::Yes}, 0, false, {IDS_REPLACE_FILE}},
      {"a map of another disk size: a note", other, 1, {MsgAnswer::Yes}, 0, false, {IDS_MAP_STALE, IDS_REPLACE_FILE}},
      {"no map", "", 1, {MsgAnswer::Yes}, 0, false, {IDS_REPLACE_FILE}},
      {"a damaged map: a note", "0 + 1\n0x0 0x400 -\n0x600 0x200 +\n", 1, {MsgAnswer::Yes}, 0, false,
       {IDS_MAP_REJECTED, IDS_REPLACE_FILE}},
      {"a map naming this image", named, 1, {MsgAnswer::Yes}, 0, true, {IDS_RESUME_RESCUE}},
      {"a map naming another image: a note", namedOther, 1, {MsgAnswer::Yes}, 0, false,
       {IDS_MAP_STALE, IDS_REPLACE_FILE}},
  };
  for (const Case& c : cases) {
    // The cases share one image path, so a map left by the row before would be found by the "no
    // map" row.
    std::filesystem::remove(image + ".map");
    if (!c.map.empty()) WriteFileBytes(image + ".map", c.map.data(), c.map.size());
    Settings settings;
    settings.Emergency = c.emergency;
    RecordingSink sink;
    sink.answers.assign(c.answers.begin(), c.answers.end());
    // Starts as the opposite of the expected value, so CheckStartRead has to set it in both
    // directions; a value left untouched fails the case.
    bool resume = !c.resume;
    EXPECT_EQ(CheckStartRead(image, settings, sink, &resume), c.result) << c.name;
    EXPECT_EQ(resume, c.resume) << c.name;
    EXPECT_EQ(sink.Ids(), c.ids) << c.name;
    if (c.ids[0] == IDS_MAP_STALE) {
      EXPECT_EQ(sink.shown[0].text, image + ".map is not the map of " + image +
                                        " as the image is now (the image changed after the map was written): it is not used");
      EXPECT_EQ(sink.shown[0].icon, MsgIcon::Information);
    }
    if (c.ids[0] == IDS_RESUME_RESCUE) {
      EXPECT_EQ(sink.shown[0].text, image + " has 3 unreadable sectors from an earlier read. Read only those sectors now?");
      EXPECT_EQ(sink.shown[0].buttons, MsgButtons::YesNo);
    }
    if (c.ids[0] == IDS_RESUME_RESCUE_ONE) {
      EXPECT_EQ(sink.shown[0].text, image + " has 1 unreadable sector from an earlier read. Read only that sector now?");
      EXPECT_EQ(sink.shown[0].buttons, MsgButtons::YesNo);
      EXPECT_EQ(sink.shown[0].kind, MsgKind::ResumeRescue);
    }
  }
  // An image whose size does not fit its map is only offered for replacing.
  WriteFileBytes(image, std::vector<unsigned char>(1474560 + 1000, 0x11));
  // This is the same map that led to a resume above. 1000 extra bytes in the image instead of 1024
  // are enough to make it stale.
  WriteFileBytes(image + ".map", lossy.data(), lossy.size());
  Settings settings;
  settings.Emergency = 1;
  RecordingSink sink;
  bool resume = false;
  CheckStartRead(image, settings, sink, &resume);
  EXPECT_EQ(sink.Ids(), (std::vector<int>{IDS_MAP_STALE, IDS_REPLACE_FILE}));

  // ddrescue leaves an image short when its last sectors are unread: those
  // are read with the ones the map names.
  WriteFileBytes(image, std::vector<unsigned char>(1474560 - 6 * 512 - 100, 0x11));
  // In sectors, the map says: 0 to 4 read, 5 unreadable, 6 to 2874 read, 2875 to 2879 unreadable.
  // The image has 1474560 - 3072 - 100 = 1471388 bytes, which are sectors 0 to 2872 and 412 bytes
  // of sector 2873. So 2873 is held in part and 2874 not at all, though both are marked "+", and 1
  // + 5 + 2 = 8 sectors remain to be read.
  const std::string ddrescue = "0x00000000 ? 1\n0x00000000 0x00000A00 +\n0x00000A00 0x00000200 -\n"
                               "0x00000C00 0x00166A00 +\n0x00167600 0x00000A00 -\n";
  WriteFileBytes(image + ".map", ddrescue.data(), ddrescue.size());
  RecordingSink shortSink;
  shortSink.answers = {MsgAnswer::Yes};
  EXPECT_EQ(CheckStartRead(image, settings, shortSink, &resume), 0);
  EXPECT_TRUE(resume);
  ASSERT_EQ(shortSink.Ids(), std::vector<int>{IDS_RESUME_RESCUE});
  // Sector 5, the five the map marks "-" at the end, and the two "+" ones the
  // image holds not or only in part.
  EXPECT_EQ(shortSink.shown[0].text, image + " has 8 unreadable sectors from an earlier read. Read only those sectors now?");
}

// Suppress skips the overwrite question, as the last row shows, but not the refusal of an image
// that lies on a floppy drive. The test does not create /tmp/disk.img, so the expected results
// must not depend on the image being there.
TEST(StartChecks, WriteHandlerChecks) {
  struct Case {
    std::string path;
    int suppress;
    std::vector<MsgAnswer> answers;
    int result;
    std::vector<int> ids;
  } cases[] = {
      {"B:\\disk.img", 1, {}, -1, {IDS_IMAGE_ON_FLOPPY}},
      {"/tmp/disk.img", 0, {MsgAnswer::No}, -1, {IDS_CONFIRM_OVERWRITE_DISK}},
      {"/tmp/disk.img", 0, {MsgAnswer::Yes}, 0, {IDS_CONFIRM_OVERWRITE_DISK}},
      {"/tmp/disk.img", 1, {}, 0, {}},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.Suppress = c.suppress;
    RecordingSink sink;
    sink.answers.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(CheckStartWrite(c.path, settings, sink), c.result) << c.path;
    EXPECT_EQ(sink.Ids(), c.ids) << c.path;
  }
}

// Front ends answer and word questions by their kind: each question says
// what it asks, whatever its text or ID.
TEST(StartChecks, EveryQuestionSaysWhatItAsks) {
  TempDir dir;
  const std::string image = dir / "rescue.img";
  WriteFileBytes(image, std::vector<unsigned char>(1474560 + 1024, 0x11));
  const std::string map = FormatRescueMap(1474560, {5}, 0);
  WriteFileBytes(image + ".map", map.data(), map.size());
  Settings read;
  read.Emergency = 1;
  // One sink serves all three calls, so its list gathers the four questions in order, while the
  // answers are set anew before each call.
  RecordingSink sink;
  // The first No declines the resume and leads to the replace question, the second declines that
  // one, so this call yields two kinds.
  sink.answers = {MsgAnswer::No, MsgAnswer::No};
  bool resume = false;
  CheckStartRead(image, read, sink, &resume);
  Settings compatible;
  compatible.Compatible = 1;
  sink.answers = {MsgAnswer::No};
  // new.img does not exist, so no replace question can come up here. The resume pointer is
  // optional and left out.
  CheckStartRead(dir / "new.img", compatible, sink);
  sink.answers = {MsgAnswer::No};
  CheckStartWrite(image, Settings(), sink);
  std::vector<MsgKind> kinds;
  for (const test::ShownMessage& m : sink.shown) kinds.push_back(m.kind);
  EXPECT_EQ(kinds, (std::vector<MsgKind>{MsgKind::ResumeRescue, MsgKind::ReplaceImage, MsgKind::NoDescription,
                                         MsgKind::OverwriteDisk}));
}

}  // namespace
}  // namespace dw
