#include <gtest/gtest.h>

#include <cstdio>

#include "Bzip2Files.h"
#include "Containers.h"
#include "DescriptionTrailer.h"
#include "Jobs.h"
#include "Messages.h"
#include "Settings.h"
#include "TempDir.h"
#include "TestJobOwner.h"

namespace dw {
namespace {

using test::MemoryDisk;
using test::TempDir;
using test::TestJobOwner;
using test::WriteFileBytes;

std::vector<unsigned char> Pattern(size_t bytes, unsigned seed) {
  std::vector<unsigned char> data(bytes);
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>((i * 7 + seed + i / 512) & 0xFF);
  return data;
}

class WriteJob : public ::testing::Test {
 protected:
  void SetUp() override { g_settings = Settings(); }
  void TearDown() override { g_settings = Settings(); }

  // Runs a write job of the image `name` (with its trailer's sectors per track) onto `disk`.
  std::unique_ptr<TestJobOwner> Write(std::shared_ptr<MemoryDisk> disk, const std::string& name) {
    auto owner = std::make_unique<TestJobOwner>(std::move(disk));
    owner->state.writeImagePath = dir / name;
    owner->state.compressed = HasExtension(name, ".img") ? 0 : 1;
    test::RecordingSink sink;
    std::string description;
    ReadDescriptionTrailer(dir / name, &description, &owner->state.imageSectorsPerTrack, sink);
    owner->state.ResetProgress();
    if (before) before(*owner);
    WriteFloppyThread(owner.get());
    return owner;
  }

  size_t Writes(const MemoryDisk& disk) {
    size_t n = 0;
    for (const auto& r : disk.requests) n += r.write;
    return n;
  }

  TempDir dir;
  std::function<void(TestJobOwner&)> before;
};

TEST_F(WriteJob, ImagesOfEachFormReachTheDisk) {
  struct Case {
    const char* name;
    int sectors;
    bool trailer;
    bool compressed;
    int chunks;
  } cases[] = {
      {"a.img", 18, true, false, 144}, {"b.img", 18, false, false, 144}, {"c.img", 9, true, false, 72},
      {"d.imz", 21, true, true, 168},  {"e.imz", 18, true, true, 144},
  };
  for (const Case& c : cases) {
    auto disk = MemoryDisk::Formatted(c.sectors);
    std::vector<unsigned char> area = Pattern(disk->bytes.size(), 3);
    const std::string path = dir / c.name;
    if (c.compressed) {
      ASSERT_TRUE(test::WriteCompressedImage(path, area));
    } else {
      WriteFileBytes(path, area);
    }
    if (c.trailer) {
      ASSERT_EQ(AppendDescriptionTrailer(path, "d", c.sectors), 0);
    }
    auto owner = Write(disk, c.name);
    EXPECT_EQ(owner->Last(), JOB_DONE) << c.name;
    EXPECT_EQ(owner->Count(JOB_PROGRESS), c.chunks) << c.name;
    EXPECT_EQ(Writes(*disk), static_cast<size_t>(c.chunks)) << c.name;
    EXPECT_TRUE(disk->bytes == area) << c.name;
    EXPECT_TRUE(owner->sink.shown.empty()) << c.name;
    EXPECT_EQ(disk->opens, disk->closes) << c.name;
    EXPECT_EQ(owner->state.KindText(), FindMediumKind(c.sectors)->kindText) << c.name;
  }
}

TEST_F(WriteJob, ShortLastChunksOfRawImages) {
  struct Case {
    const char* name;
    size_t size;
    size_t lastWrite;   // bytes of the last write request
    size_t writtenEnd;  // bytes of the disk overwritten
  } cases[] = {
      {"700 bytes become two sectors", 20480 + 700, 1024, 20480 + 1024},
      {"a last chunk of 1024 bytes is taken as a trailer", 20480 + 1024, 10240, 20480},
      {"whole chunks end on an empty read", 30720, 10240, 30720},
  };
  for (const Case& c : cases) {
    auto disk = MemoryDisk::Formatted(18);
    std::vector<unsigned char> before = disk->bytes;
    std::vector<unsigned char> image = Pattern(c.size, 9);
    WriteFileBytes(dir / "raw.img", image);
    auto owner = Write(disk, "raw.img");
    EXPECT_EQ(owner->Last(), JOB_DONE) << c.name;
    ASSERT_FALSE(disk->requests.empty()) << c.name;
    EXPECT_EQ(disk->requests.back().bytes, c.lastWrite) << c.name;
    size_t data = std::min(c.size, c.writtenEnd);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + data, disk->bytes.begin())) << c.name;
    EXPECT_TRUE(std::equal(before.begin() + c.writtenEnd, before.end(), disk->bytes.begin() + c.writtenEnd)) << c.name;
  }
}

TEST_F(WriteJob, DamagedStreamEndsAsDoneAfterTheLastGoodChunk) {
  auto disk = MemoryDisk::Formatted(18);
  std::vector<unsigned char> area = Pattern(disk->bytes.size(), 5);
  ASSERT_TRUE(test::WriteCompressedImage(dir / "bad.imz", area));
  std::vector<unsigned char> bytes = test::ReadFileBytes(dir / "bad.imz");
  bytes.resize(bytes.size() / 2);  // truncated in the middle of the stream
  WriteFileBytes(dir / "bad.imz", bytes);
  auto owner = Write(disk, "bad.imz");
  EXPECT_EQ(owner->Last(), JOB_DONE);
  EXPECT_TRUE(owner->sink.shown.empty());
  EXPECT_GT(Writes(*disk), 0u);
  EXPECT_LT(Writes(*disk), 144u);
}

TEST_F(WriteJob, SelfExtractingImageIsFoundBehindItsStub) {
  auto disk = MemoryDisk::Formatted(9);
  std::vector<unsigned char> area = Pattern(disk->bytes.size(), 1);
  ASSERT_TRUE(test::WriteCompressedImage(dir / "self.exe", area, std::string("MZ\x90\0\3\0\0", 7) + std::string(5000, 'S')));
  ASSERT_EQ(AppendDescriptionTrailer(dir / "self.exe", "s", 9), 0);
  auto owner = Write(disk, "self.exe");
  EXPECT_EQ(owner->Last(), JOB_DONE);
  EXPECT_TRUE(disk->bytes == area);
}

TEST_F(WriteJob, RefusalsTouchNothing) {
  struct Case {
    const char* name;
    int imageSectors;  // trailer value, 0 for none
    int diskSectors;
    std::string file;  // "exe-without-stream" for an .exe that holds no image
    std::vector<int> ids;
  } cases[] = {
      {"720 kB image on a 1440 kB disk", 9, 18, "x.img", {IDS_DENSITY_MISMATCH}},
      {"1680 kB image on a 1440 kB disk", 21, 18, "x.img", {IDS_FORMAT_MISMATCH}},
      {"exe without image", 0, 18, "x.exe", {IDS_NO_IMAGE_IN_EXE}},
      {"missing image", 0, 18, "none.img", {IDS_OPEN_FAILED}},
      {"undetectable disk", 0, 36, "x.img", {IDS_UNKNOWN_MEDIUM}},
  };
  for (const Case& c : cases) {
    auto disk = MemoryDisk::Formatted(18);
    disk->sectorsPerTrack = c.diskSectors;
    std::vector<unsigned char> before = disk->bytes;
    if (c.file != "none.img") {
      WriteFileBytes(dir / c.file, Pattern(c.imageSectors ? c.imageSectors * 80 * 2 * 512 : 20000, 2));
      if (c.imageSectors) {
        ASSERT_EQ(AppendDescriptionTrailer(dir / c.file, "t", c.imageSectors), 0);
      }
    }
    auto owner = Write(disk, c.file);
    EXPECT_EQ(owner->Last(), JOB_FAILED) << c.name;
    EXPECT_EQ(owner->sink.Ids(), c.ids) << c.name;
    EXPECT_EQ(Writes(*disk), 0u) << c.name;
    EXPECT_TRUE(disk->bytes == before) << c.name;
    EXPECT_EQ(disk->opens, disk->closes) << c.name;
  }
}

TEST_F(WriteJob, WriteFailuresNameTheirCause) {
  struct Case {
    const char* name;
    bool trailer;
    bool writeProtected;
    int id;
    std::string text;
  } cases[] = {
      {"write-protected disk", true, true, IDS_WRITE_PROTECTED, "The floppy disk is write protected"},
      {"bad sector, image knows its format", true, false, IDS_WRITE_SECTOR_FAILED,
       "Failed to write sector on floppy disk (error: 21).\nThe disk is probably bad and should be replaced."},
      {"bad sector, image without trailer", false, false, IDS_WRITE_SECTOR_CHECK,
       "Failed to write sector on floppy disk (error: 21). Please make sure that:\n\n1) The floppy disk matches the "
       "image file (DD or HD)\n2) It's been formatted in the correct format (720, 1.44, etc)\n3) It doesn't contain "
       "any bad sectors"},
  };
  for (const Case& c : cases) {
    auto disk = MemoryDisk::Formatted(18);
    disk->writeProtected = c.writeProtected;
    disk->bytes.resize(512000);  // a medium that ends early
    WriteFileBytes(dir / "w.img", Pattern(1474560, 4));
    if (c.trailer) {
      ASSERT_EQ(AppendDescriptionTrailer(dir / "w.img", "t", 18), 0);
    }
    auto owner = Write(disk, "w.img");
    EXPECT_EQ(owner->Last(), JOB_FAILED) << c.name;
    ASSERT_EQ(owner->sink.shown.size(), 1u) << c.name;
    EXPECT_EQ(owner->sink.shown[0].id, c.id) << c.name;
    EXPECT_EQ(owner->sink.shown[0].text, c.text) << c.name;
    EXPECT_EQ(disk->opens, disk->closes) << c.name;
  }
}

TEST_F(WriteJob, CancelStopsAfterTheCurrentChunk) {
  auto disk = MemoryDisk::Formatted(18);
  WriteFileBytes(dir / "c.img", Pattern(1474560, 6));
  before = [](TestJobOwner& owner) {
    owner.onPost = [](TestJobOwner& o, int) {
      if (o.Count(JOB_PROGRESS) == 3) o.state.cancel = 1;
    };
  };
  auto owner = Write(disk, "c.img");
  EXPECT_EQ(owner->posted.size(), 3u);
  EXPECT_EQ(Writes(*disk), 4u);
  EXPECT_EQ(disk->opens, disk->closes);
}

}  // namespace
}  // namespace dw
