// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "MediaDetection.h"
#include "MemoryFloppyDevice.h"
#include "Messages.h"
#include "RecordingSink.h"

namespace dw {
namespace {

using test::MemoryDisk;
using test::MemoryFloppyDevice;
using test::RecordingSink;

// Checks medium detection step by step: sectors per track select a medium kind, a sector index
// becomes a cylinder, head and sector, an image's sectors per track are compared with the disk's,
// and DetectMedium opens, queries and closes an in-memory device. Each test walks a table of
// cases. Where messages matter, a fresh RecordingSink per case keeps one row's messages out of the
// next.
TEST(Media, KindsFollowFromSectorsPerTrack) {
  struct Case {
    int sectors;
    uint32_t bytes;
    const char* text;
    Density density;
  } cases[] = {{9, 737280, "720 kB", Density::DD}, {18, 1474560, "1440 kB", Density::HD},
               {21, 1720320, "1680 kB", Density::HD}};
  for (const Case& c : cases) {
    RecordingSink sink;
    DetectedMedium medium;
    // The assertion ends the test on a failed lookup, before FindMediumKind's result is
    // dereferenced below. The sizes are cylinders times heads times sectors times 512: 80 * 2 * 9
    // * 512 = 737280.
    ASSERT_EQ(SetMediumKind(c.sectors, &medium, sink), 0);
    EXPECT_EQ(medium.totalSize, c.bytes);
    EXPECT_STREQ(medium.kindText, c.text);
    EXPECT_EQ(FindMediumKind(c.sectors)->density, c.density);
    EXPECT_TRUE(sink.shown.empty());
  }
  for (int unsupported : {0, 8, 15, 36, -1}) {
    RecordingSink sink;
    DetectedMedium medium;
    EXPECT_EQ(SetMediumKind(unsupported, &medium, sink), -1);
    EXPECT_EQ(sink.Ids(), std::vector<int>{IDS_UNKNOWN_MEDIUM});
    EXPECT_EQ(medium.totalSize, -1);
  }
}

// The index divided by sectors per track gives a track, whose half is the cylinder and whose
// parity is the head; the remainder plus 1 is the sector, since sectors count from 1. Index 1000
// at 18 is track 55, remainder 10: cylinder 27, head 1, sector 11.
TEST(Media, SectorAddressesCountTracksOfBothHeadsPerCylinder) {
  struct Case {
    uint32_t index;
    int sectorsPerTrack, cylinder, head, sector;
  } cases[] = {{0, 18, 0, 0, 1},    {17, 18, 0, 0, 18},  {18, 18, 0, 1, 1},   {35, 18, 0, 1, 18},
               {36, 18, 1, 0, 1},   {1000, 18, 27, 1, 11}, {2879, 18, 79, 1, 18}, {1439, 9, 79, 1, 9},
               {9, 9, 0, 1, 1},     {3359, 21, 79, 1, 21}, {42, 21, 1, 0, 1}};
  for (const Case& c : cases) {
    const SectorAddress at = AddressOfSector(c.index, c.sectorsPerTrack);
    EXPECT_EQ(at.cylinder, c.cylinder) << c.index << "/" << c.sectorsPerTrack;
    EXPECT_EQ(at.head, c.head) << c.index << "/" << c.sectorsPerTrack;
    EXPECT_EQ(at.sector, c.sector) << c.index << "/" << c.sectorsPerTrack;
  }
}

// A density difference takes precedence: 9 against 21 asks for a DD disk, not for reformatting.
// Only 18 against 21, both HD, leads to the format message, which names the image's size.
TEST(Media, MatchRuleBetweenImageAndDisk) {
  struct Case {
    int image, disk, id;
    const char* text;
  } cases[] = {
      {18, 18, 0, nullptr},
      {9, 9, 0, nullptr},
      {9, 18, IDS_DENSITY_MISMATCH, "The floppy disk doesn't match the image file.\nYou need a double density (DD) floppy disk."},
      {9, 21, IDS_DENSITY_MISMATCH, "The floppy disk doesn't match the image file.\nYou need a double density (DD) floppy disk."},
      {18, 9, IDS_DENSITY_MISMATCH, "The floppy disk doesn't match the image file.\nYou need a high density (HD) floppy disk."},
      {21, 9, IDS_DENSITY_MISMATCH, "The floppy disk doesn't match the image file.\nYou need a high density (HD) floppy disk."},
      {18, 21, IDS_FORMAT_MISMATCH, "The floppy disk doesn't match the image file.\nIt needs to be formatted to 1440kB."},
      {21, 18, IDS_FORMAT_MISMATCH, "The floppy disk doesn't match the image file.\nIt needs to be formatted to 1680kB."},
      {0, 9, 0, nullptr},    // no trailer value: the check is off
      {0, 21, 0, nullptr},
      {15, 18, 0, nullptr},  // a value outside the table turns it off too
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    // An id of 0 marks rows that must pass silently, whether the kinds match or the check is off.
    EXPECT_EQ(CheckMediumMatch(c.image, c.disk, sink), c.id ? -1 : 0) << c.image << "/" << c.disk;
    if (!c.id) {
      EXPECT_TRUE(sink.shown.empty());
      continue;
    }
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].id, c.id);
    EXPECT_EQ(sink.shown[0].text, c.text);
    EXPECT_EQ(sink.shown[0].icon, MsgIcon::Stop);
  }
}

TEST(Media, DetectionOpensQueriesAndClosesWhateverTheOutcome) {
  struct Case {
    const char* name;
    int sectors;
    bool openFails, queryFails;
    int result;
    std::vector<int> ids;
    std::string firstText;
  } cases[] = {
      {"1440 kB", 18, false, false, 0, {}, ""},
      {"1.2 MB format", 15, false, false, -1, {IDS_UNKNOWN_MEDIUM}, "Unable to determine floppy disk type"},
      {"query fails", 18, false, true, -1, {IDS_UNKNOWN_MEDIUM}, "Unable to determine floppy disk type"},
      {"no device", 18, true, false, -1, {IDS_OPEN_FAILED}, "Unable to open B:"},
  };
  for (const Case& c : cases) {
    auto disk = MemoryDisk::Formatted(18);
    disk->sectorsPerTrack = c.sectors;
    disk->openFails = c.openFails;
    disk->queryFails = c.queryFails;
    MemoryFloppyDevice device(disk);
    RecordingSink sink;
    DetectedMedium medium;
    EXPECT_EQ(DetectMedium(device, DeviceAccess::Read, "B:", &medium, sink), c.result) << c.name;
    EXPECT_EQ(sink.Ids(), c.ids) << c.name;
    if (!c.ids.empty()) {
      EXPECT_EQ(sink.shown[0].text, c.firstText) << c.name;
    }
    // This holds for the failed open too, so a failure must not leave the two counts apart.
    EXPECT_EQ(disk->opens, disk->closes) << c.name;
    // A failed open must end detection before any query, and a failing query is not repeated.
    EXPECT_EQ(disk->queries, c.openFails ? 0 : 1) << c.name;
  }
}

}  // namespace
}  // namespace dw
