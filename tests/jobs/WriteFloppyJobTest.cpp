// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "Bzip2Files.h"
#include "Containers.h"
#include "DescriptionTrailer.h"
#include "FileNames.h"
#include "Jobs.h"
#include "Messages.h"
#include "TempDir.h"
#include "TestJobOwner.h"

namespace dw {
namespace {

using test::MemoryDisk;
using test::TempDir;
using test::TestJobOwner;
using test::WriteFileBytes;

// Makes data in which a misplaced sector shows. 7 * 512 is a multiple of 256, so without the i /
// 512 term all sectors would be alike; with it, sector n starts with seed + n modulo 256. For seed
// 3, byte 0 is 3 and byte 512 is (3584 + 3 + 1) & 0xFF = 4. The data repeats after 256 sectors.
// Two seeds that differ modulo 256 give different values at every position.
std::vector<unsigned char> Pattern(size_t bytes, unsigned seed) {
  std::vector<unsigned char> data(bytes);
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>((i * 7 + seed + i / 512) & 0xFF);
  return data;
}

// Runs whole write jobs with a MemoryDisk in place of the drive and a TestJobOwner that records
// the posted statuses and messages. A test puts an image into `dir`, sets `job` and `before` as
// needed, calls Write, then inspects the returned owner and the disk it still holds. GoogleTest
// builds a new fixture for each TEST_F, so settings and files carry over between the cases of one
// test but not between tests.
class WriteJob : public ::testing::Test {
 protected:
  // Runs a write job of the image `name` (with its trailer's sectors per
  // track) onto `disk`: `job` with the image's path and form.
  std::unique_ptr<TestJobOwner> Write(std::shared_ptr<MemoryDisk> disk, const std::string& name) {
    auto owner = std::make_unique<TestJobOwner>(std::move(disk));
    // Works on a copy, so the path, form and sectors per track of one case do not stay in `job`
    // for the next.
    JobDescription described = job;
    described.imagePath = dir / name;
    // Decided by the name alone: .imz and .exe both count as compressed, whatever the file holds.
    described.compressed = !HasExtension(name, ".img");
    test::RecordingSink sink;
    std::string description;
    // Messages of this call go to a local sink, so owner->sink holds those of the job itself and
    // tests can compare its list exactly.
    ReadDescriptionTrailer(dir / name, &description, &described.imageSectorsPerTrack, sink);
    owner->state.ResetProgress();
    // Runs after ResetProgress and before the job, so hooks installed here are in place from the
    // job's first step and state set here is not reset.
    if (before) before(*owner);
    owner->outcome = RunFloppyJob(JobKind::Write, *owner, *owner, described);
    return owner;
  }

  // Counts write requests, not sectors: a chunk of 20 sectors written in one request counts as 1.
  size_t Writes(const MemoryDisk& disk) {
    size_t n = 0;
    for (const auto& r : disk.requests) n += r.write;
    return n;
  }

  TempDir dir;
  JobDescription job;  // drive A:, no verify
  // Write skips it while it is empty. It stays set for later Write calls of the same test and may
  // refer to locals of one case, so a case that uses it has to assign its own first.
  std::function<void(TestJobOwner&)> before;
};

TEST_F(WriteJob, ImagesOfEachFormReachTheDisk) {
  // `chunks` is the disk size divided by the 10240 bytes of one transfer: 18 sectors * 160 tracks
  // * 512 = 1474560 bytes make 144, 9 sectors per track make 72 and 21 make 168.
  struct Case {
    const char* name;
    int sectors;
    bool trailer;
    bool compressed;
    int chunks;
    const char* kind;
  } cases[] = {
      {"a.img", 18, true, false, 144, "1440 kB"}, {"b.img", 18, false, false, 144, "1440 kB"},
      {"c.img", 9, true, false, 72, "720 kB"},    {"d.imz", 21, true, true, 168, "1680 kB"},
      {"e.imz", 18, true, true, 144, "1440 kB"},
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
      // The trailer goes behind the image data, for .imz behind the compressed stream, so the job
      // has to leave it out of what it writes.
      ASSERT_EQ(AppendDescriptionTrailer(path, "d", c.sectors), 0);
    }
    auto owner = Write(disk, c.name);
    EXPECT_EQ(owner->Last(), JOB_DONE) << c.name;
    EXPECT_EQ(owner->outcome, JobOutcome::Done) << c.name;
    EXPECT_EQ(owner->drives, std::vector<std::string>{"A:"}) << c.name;
    EXPECT_EQ(owner->Count(JOB_PROGRESS), c.chunks) << c.name;
    EXPECT_EQ(Writes(*disk), static_cast<size_t>(c.chunks)) << c.name;
    EXPECT_TRUE(disk->bytes == area) << c.name;
    EXPECT_TRUE(owner->sink.shown.empty()) << c.name;
    EXPECT_EQ(disk->opens, disk->closes) << c.name;
    EXPECT_EQ(owner->state.KindText(), c.kind) << c.name;
    // Every status goes out on as the write job's, the last one JOB_DONE.
    for (const auto& p : owner->posted) EXPECT_EQ(p.first, JobKind::Write) << c.name;
    // Detection and transfer both open the device for writing.
    EXPECT_EQ(disk->accesses, (std::vector<DeviceAccess>{DeviceAccess::Write, DeviceAccess::Write})) << c.name;
  }
}

// Compressed bytes of `area` as one stream.
std::vector<unsigned char> Compressed(const TempDir& dir, const std::vector<unsigned char>& area) {
  const std::string scratch = dir / "scratch.bz2";
  // EXPECT and not ASSERT, because ASSERT_TRUE returns without a value, which does not compile in
  // a function that returns a vector.
  EXPECT_TRUE(test::WriteCompressedImage(scratch, area));
  return test::ReadFileBytes(scratch);
}

std::vector<unsigned char> Cut(std::vector<unsigned char> bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

std::vector<unsigned char> Padded(std::vector<unsigned char> bytes, size_t extra) {
  bytes.resize(bytes.size() + extra, 0xEE);
  return bytes;
}

std::vector<unsigned char> Flipped(std::vector<unsigned char> bytes, size_t at) {
  bytes[at] ^= 0x10;
  return bytes;
}

// The refusals fall into three groups. A stream that cannot be decoded to its end is damaged, and
// so is an empty .imz. A whole stream or plain file of the wrong length is a size mismatch, even
// when an .img is just 1024 bytes too long but has no trailer there. A folder, a pipe or a device
// is not an image file at all. In each of them the job ends with a single JOB_FAILED and an
// untouched disk.
TEST_F(WriteJob, BadInputIsRefusedBeforeTheFirstSectorIsWritten) {
  const std::string damaged = "The image file is damaged or incomplete.\nNothing was written to the floppy disk.";
  const std::string wrongSize =
      "The image file doesn't match the size of the floppy disk (1440 kB).\nNothing was written to the floppy disk.";
  const std::string notAFile = "x.img is not an image file.\nNothing was written to the floppy disk.";
  const std::vector<unsigned char> area = Pattern(1474560, 5);
  const std::vector<unsigned char> stream = Compressed(dir, area);
  // The offsets used below (40, 200, size - 40, size - 8) need a stream long enough for them to
  // fall in different places.
  ASSERT_GT(stream.size(), 2000u);
  // 500000 is no multiple of 512 or 10240, so the seam lies inside a chunk: the one starting at
  // 491520 takes its first 8480 bytes from one stream and the other 1760 from the next.
  std::vector<unsigned char> first(area.begin(), area.begin() + 500000), rest(area.begin() + 500000, area.end());
  std::vector<unsigned char> twoStreams = Compressed(dir, first), second = Compressed(dir, rest);
  twoStreams.insert(twoStreams.end(), second.begin(), second.end());

  struct Case {
    const char* name;
    const char* file;  // x.img or x.imz
    std::function<void(const std::string&)> make;
    int id;            // 0: written, the disk then holds `area`
    std::string text;  // the message, with the folder's path taken off
  } cases[] = {
      {"stream cut after its header", "x.imz", [&](const std::string& p) { WriteFileBytes(p, Cut(stream, 40)); },
       IDS_IMAGE_DAMAGED, damaged},
      {"stream cut in its middle", "x.imz",
       [&](const std::string& p) { WriteFileBytes(p, Cut(stream, stream.size() / 2)); }, IDS_IMAGE_DAMAGED, damaged},
      {"stream cut before its end mark", "x.imz",
       [&](const std::string& p) { WriteFileBytes(p, Cut(stream, stream.size() - 8)); }, IDS_IMAGE_DAMAGED, damaged},
      {"flipped byte in the first block", "x.imz",
       [&](const std::string& p) { WriteFileBytes(p, Flipped(stream, 200)); }, IDS_IMAGE_DAMAGED, damaged},
      {"flipped byte in the last block", "x.imz",
       [&](const std::string& p) { WriteFileBytes(p, Flipped(stream, stream.size() - 40)); }, IDS_IMAGE_DAMAGED,
       damaged},
      {"stream one chunk short", "x.imz",
       [&](const std::string& p) {
         // A complete stream of 1474560 - 10240 = 1464320 bytes. It decodes without error, so the
         // refusal has to come from its length.
         ASSERT_TRUE(test::WriteCompressedImage(p, Cut(area, area.size() - 10240)));
       },
       IDS_IMAGE_SIZE_MISMATCH, wrongSize},
      {"stream one sector long", "x.imz",
       [&](const std::string& p) { ASSERT_TRUE(test::WriteCompressedImage(p, Padded(area, 512))); },
       IDS_IMAGE_SIZE_MISMATCH, wrongSize},
      {"stream of a 1680 kB disk", "x.imz",
       [&](const std::string& p) { ASSERT_TRUE(test::WriteCompressedImage(p, Padded(area, 1720320 - 1474560))); },
       IDS_IMAGE_SIZE_MISMATCH, wrongSize},
      {"stream one sector longer than any disk", "x.imz",
       [&](const std::string& p) { ASSERT_TRUE(test::WriteCompressedImage(p, Padded(area, 1720320 - 1474560 + 512))); },
       IDS_IMAGE_SIZE_MISMATCH, wrongSize},
      {"two streams that make the disk together", "x.imz",
       [&](const std::string& p) {
         // A bzip2 file may hold several streams in a row. Decoding has to go on past the first
         // end mark, and the trailer behind the second stream must not count as damage.
         WriteFileBytes(p, twoStreams);
         ASSERT_EQ(AppendDescriptionTrailer(p, "two", 18), 0);
       },
       0, ""},
      {"empty .imz", "x.imz", [&](const std::string& p) { WriteFileBytes(p, {}); }, IDS_IMAGE_DAMAGED, damaged},
      {"empty .img", "x.img", [&](const std::string& p) { WriteFileBytes(p, {}); }, IDS_IMAGE_SIZE_MISMATCH,
       wrongSize},
      {"1,000,000-byte .img", "x.img", [&](const std::string& p) { WriteFileBytes(p, Cut(area, 1000000)); },
       IDS_IMAGE_SIZE_MISMATCH, wrongSize},
      {".img one sector long", "x.img",
       [&](const std::string& p) { WriteFileBytes(p, Padded(area, 512)); },
       IDS_IMAGE_SIZE_MISMATCH, wrongSize},
      {".img 1024 bytes long without a trailer", "x.img",
       [&](const std::string& p) { WriteFileBytes(p, Padded(area, 1024)); },
       IDS_IMAGE_SIZE_MISMATCH, wrongSize},
      {".img whose last chunk is 1024 bytes", "x.img",
       [&](const std::string& p) { WriteFileBytes(p, Cut(area, 20480 + 1024)); }, IDS_IMAGE_SIZE_MISMATCH,
       wrongSize},
      {"a folder", "x.img", [](const std::string& p) { std::filesystem::create_directory(p); },
       IDS_NOT_AN_IMAGE_FILE, notAFile},
      {"a pipe", "x.img", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       IDS_NOT_AN_IMAGE_FILE, notAFile},
      {"/dev/zero", "x.img", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
       IDS_NOT_AN_IMAGE_FILE, notAFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.file;
    // Clears whatever the row before left here: a file, a folder, a pipe or a link. For the link
    // to /dev/zero it deletes the link and not its target. Without it mkfifo and create_symlink
    // would find the name taken.
    std::filesystem::remove_all(path);
    c.make(path);
    auto disk = MemoryDisk::Formatted(18);
    // Hides the fixture's `before`, which stays empty in this test.
    const std::vector<unsigned char> before = disk->bytes;
    auto owner = Write(disk, c.file);
    EXPECT_EQ(disk->opens, disk->closes);
    if (c.id == 0) {
      EXPECT_EQ(owner->Last(), JOB_DONE);
      EXPECT_EQ(owner->outcome, JobOutcome::Done);
      EXPECT_TRUE(owner->sink.shown.empty());
      EXPECT_TRUE(disk->bytes == area);
      continue;
    }
    EXPECT_EQ(owner->posted, (std::vector<std::pair<JobKind, int>>{{JobKind::Write, JOB_FAILED}}));
    EXPECT_EQ(owner->outcome, JobOutcome::Refused);
    ASSERT_EQ(owner->sink.Ids(), std::vector<int>{c.id});
    std::string text = owner->sink.shown[0].text;
    if (text.compare(0, dir.path().size() + 1, dir.path() + "/") == 0) text.erase(0, dir.path().size() + 1);
    EXPECT_EQ(text, c.text);
    // Writing back the same bytes would pass the comparison below, so the requests are counted as
    // well.
    EXPECT_EQ(Writes(*disk), 0u);
    EXPECT_TRUE(disk->bytes == before);
  }
}

// The image is read once, whole, and checked before the first sector is
// written: a file that changes after that (replaced, cut short, removed)
// cannot reach the disk half old, half new.
TEST_F(WriteJob, AnImageThatChangesAfterItsCheckIsWrittenAsChecked) {
  const std::vector<unsigned char> area = Pattern(1474560, 6);
  const std::vector<unsigned char> other = Pattern(1474560, 99);
  // The rows replace, shorten or remove the file. For c.exe the cut to 5000 bytes leaves the stub
  // of 4007 bytes and 993 bytes of the stream.
  struct Case {
    const char* file;
    std::function<void(const std::string&)> change;
  } cases[] = {
      {"c.img", [&](const std::string& p) { WriteFileBytes(p, other); }},
      {"c.img", [](const std::string& p) { std::filesystem::resize_file(p, 30000); }},
      {"c.imz", [&](const std::string& p) { ASSERT_TRUE(test::WriteCompressedImage(p, other)); }},
      {"c.imz", [](const std::string& p) { std::filesystem::remove(p); }},
      {"c.exe", [](const std::string& p) { std::filesystem::resize_file(p, 5000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir / c.file;
    std::filesystem::remove_all(path);
    if (HasExtension(c.file, ".img")) {
      WriteFileBytes(path, area);
    } else {
      // The length 7 is given because the literal holds zero bytes; without it the string would
      // end after three characters.
      ASSERT_TRUE(test::WriteCompressedImage(path, area, HasExtension(c.file, ".exe") ? std::string("MZ\x90\0\3\0\0", 7) + std::string(4000, 'S') : ""));
    }
    auto disk = MemoryDisk::Formatted(18);
    before = [&](TestJobOwner&) {
      disk->onRequest = [&](const MemoryDisk::Request& r) {
        // 20480 is where the third chunk starts, so the file changes when two chunks have gone out
        // and most of the image is still to come. A job that read the file while writing would
        // pick up the change from here on.
        if (r.write && r.position == 20480) c.change(path);
      };
    };
    auto owner = Write(disk, c.file);
    // The hook refers to `c` and `path`, which end with this pass of the loop.
    disk->onRequest = nullptr;
    EXPECT_EQ(owner->outcome, JobOutcome::Done);
    EXPECT_EQ(owner->Last(), JOB_DONE);
    EXPECT_TRUE(owner->sink.shown.empty());
    EXPECT_TRUE(disk->bytes == area);
    EXPECT_EQ(disk->opens, disk->closes);
  }
}

// The verify reads the disk back through a device opened afresh and
// compares every sector: a write the disk dropped or changed, anywhere in a
// chunk or at the disk's end, fails the job naming that sector.
TEST_F(WriteJob, TheVerifyNamesTheFirstSectorThatDiffersOrCannotBeRead) {
  // The sets hold sector numbers counted from 0 across the disk, while the texts name cylinder,
  // head and a sector counted from 1. With 18 sectors per track, 149 = 8 * 18 + 5: track 8 is
  // cylinder 4, head 0, and the remainder 5 is sector 6. With 9 per track, 700 = 77 * 9 + 7 gives
  // cylinder 38, head 1, sector 8. Chunks hold 20 sectors, so 140 and 159 are the two ends of one
  // chunk.
  struct Case {
    const char* name;
    int sectors;
    // `dropped` and `changed` spoil the data without the write reporting an error, so the
    // comparison has to find it. `bad` lets the write pass and makes the reading back fail.
    std::set<uint32_t> dropped, changed, bad;
    int id;  // 0: verified
    std::string text;
  } cases[] = {
      {"all sectors as written", 18, {}, {}, {}, 0, ""},
      {"disk's first sector dropped", 18, {0}, {}, {}, IDS_VERIFY_MISMATCH,
       "Verification failed: the floppy disk differs from the image file at cylinder 0, head 0, sector 1"},
      {"first sector of a chunk dropped", 18, {140}, {}, {}, IDS_VERIFY_MISMATCH,
       "Verification failed: the floppy disk differs from the image file at cylinder 3, head 1, sector 15"},
      {"middle sector of a chunk changed", 18, {}, {149}, {}, IDS_VERIFY_MISMATCH,
       "Verification failed: the floppy disk differs from the image file at cylinder 4, head 0, sector 6"},
      {"last sector of a chunk dropped", 18, {159}, {}, {}, IDS_VERIFY_MISMATCH,
       "Verification failed: the floppy disk differs from the image file at cylinder 4, head 0, sector 16"},
      {"last sector of a chunk changed", 18, {}, {159}, {}, IDS_VERIFY_MISMATCH,
       "Verification failed: the floppy disk differs from the image file at cylinder 4, head 0, sector 16"},
      {"disk's last sector changed", 18, {}, {2879}, {}, IDS_VERIFY_MISMATCH,
       "Verification failed: the floppy disk differs from the image file at cylinder 79, head 1, sector 18"},
      {"1680 kB disk's last sector dropped", 21, {3359}, {}, {}, IDS_VERIFY_MISMATCH,
       "Verification failed: the floppy disk differs from the image file at cylinder 79, head 1, sector 21"},
      {"two changed sectors: the first is named", 9, {}, {1439, 700}, {}, IDS_VERIFY_MISMATCH,
       "Verification failed: the floppy disk differs from the image file at cylinder 38, head 1, sector 8"},
      {"middle sector of a chunk unreadable", 18, {}, {}, {149}, IDS_VERIFY_UNREADABLE,
       "Verification failed: the floppy disk cannot be read at cylinder 4, head 0, sector 6 (error: 23).\nThe disk "
       "is probably bad and should be replaced."},
      {"disk's last sector unreadable", 18, {}, {}, {2879}, IDS_VERIFY_UNREADABLE,
       "Verification failed: the floppy disk cannot be read at cylinder 79, head 1, sector 18 (error: 23).\nThe "
       "disk is probably bad and should be replaced."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto disk = MemoryDisk::Formatted(c.sectors);
    disk->droppedWrites = c.dropped;
    disk->changedWrites = c.changed;
    disk->badSectors = c.bad;
    const std::vector<unsigned char> area = Pattern(disk->bytes.size(), 12);
    WriteFileBytes(dir / "v.img", area);
    job.verify = true;
    bool deviceClosedAtMessage = false;  // the drive is free while the message waits
    // Called when the job shows its message. Equal counts of opens and closes at that moment mean
    // that the device was closed first.
    before = [&](TestJobOwner& o) {
      o.onShow = [&](TestJobOwner&) { deviceClosedAtMessage = disk->opens == disk->closes; };
    };
    auto owner = Write(disk, "v.img");
    EXPECT_EQ(disk->opens, disk->closes);
    // Detection, the write, and the verify on a device opened again for reading.
    EXPECT_EQ(disk->accesses, (std::vector<DeviceAccess>{DeviceAccess::Write, DeviceAccess::Write, DeviceAccess::Read}));
    if (c.id == 0) {
      EXPECT_EQ(owner->outcome, JobOutcome::Done);
      EXPECT_EQ(owner->Last(), JOB_DONE);
      EXPECT_TRUE(owner->sink.shown.empty());
      EXPECT_EQ(owner->state.verifying, 1);
      EXPECT_EQ(owner->state.percent, 100);
      EXPECT_EQ(owner->state.comparison, COMPARISON_EQUAL);
      // Every sector read back once, chunk by chunk after the writes.
      size_t read = 0;
      for (const auto& r : disk->requests) read += r.write ? 0 : r.bytes;
      EXPECT_EQ(read, area.size());
      continue;
    }
    EXPECT_EQ(owner->outcome, JobOutcome::Failed);
    EXPECT_EQ(owner->Last(), JOB_FAILED);
    EXPECT_TRUE(deviceClosedAtMessage);
    ASSERT_EQ(owner->sink.Ids(), std::vector<int>{c.id});
    EXPECT_EQ(owner->sink.shown[0].text, c.text);
  }
}

TEST_F(WriteJob, AVerifyReadThatFailsOnceIsReadSectorBySector) {
  auto disk = MemoryDisk::Formatted(18);
  // 143360 = 14 * 10240 is the byte position where the chunk of sectors 280 to 299 starts. A
  // request there fails once, and the job has to get over it without a message.
  disk->failOnce = {143360};
  const std::vector<unsigned char> area = Pattern(disk->bytes.size(), 13);
  WriteFileBytes(dir / "v.img", area);
  job.verify = true;
  auto owner = Write(disk, "v.img");
  EXPECT_EQ(owner->outcome, JobOutcome::Done);
  EXPECT_TRUE(owner->sink.shown.empty());
  EXPECT_TRUE(disk->bytes == area);
}

// The stub is 7 + 5000 bytes long, so the stream starts at offset 5007. Write passes no offset to
// the job, which has to find the stream by itself and also keep the trailer behind it off the
// disk.
TEST_F(WriteJob, SelfExtractingImageIsFoundBehindItsStub) {
  auto disk = MemoryDisk::Formatted(9);
  std::vector<unsigned char> area = Pattern(disk->bytes.size(), 1);
  ASSERT_TRUE(test::WriteCompressedImage(dir / "self.exe", area, std::string("MZ\x90\0\3\0\0", 7) + std::string(5000, 'S')));
  ASSERT_EQ(AppendDescriptionTrailer(dir / "self.exe", "s", 9), 0);
  auto owner = Write(disk, "self.exe");
  EXPECT_EQ(owner->Last(), JOB_DONE);
  EXPECT_TRUE(disk->bytes == area);
}

// The rows also fix the order of the checks: with an undetectable disk the message is about the
// medium even if the image is missing or the .exe holds no stream, so the disk is examined first.
// An image of 9 sectors per track against a disk of 18 gives the density message, 21 against 18
// the format message.
TEST_F(WriteJob, RefusalsTouchNothing) {
  struct Case {
    const char* name;
    int imageSectors;  // trailer value, 0 for none
    int diskSectors;
    std::string file;  // "exe-without-stream" for an .exe that holds no image
    std::vector<int> ids;
    std::string text;  // of the message, "" where only its ID is checked
    JobOutcome outcome;
    // Tells which open of the device fails, counted from 1, with 0 for none. In the last row the
    // first open is the detection, and 2 hits the one for the transfer.
    int failingOpen = 0;
  } cases[] = {
      {"720 kB image on a 1440 kB disk", 9, 18, "x.img", {IDS_DENSITY_MISMATCH}, "", JobOutcome::Refused},
      {"1680 kB image on a 1440 kB disk", 21, 18, "x.img", {IDS_FORMAT_MISMATCH}, "", JobOutcome::Refused},
      {"exe without image", 0, 18, "x.exe", {IDS_NO_IMAGE_IN_EXE}, "", JobOutcome::Refused},
      {"missing image", 0, 18, "none.img", {IDS_OPEN_FAILED}, "Unable to open " + (dir / "none.img"),
       JobOutcome::Refused},
      {"undetectable disk", 0, 36, "x.img", {IDS_UNKNOWN_MEDIUM}, "", JobOutcome::Refused},
      {"undetectable disk, missing image", 0, 36, "none.img", {IDS_UNKNOWN_MEDIUM}, "", JobOutcome::Refused},
      {"undetectable disk, exe without image", 0, 36, "x.exe", {IDS_UNKNOWN_MEDIUM}, "", JobOutcome::Refused},
      {"transfer open fails after detection", 18, 18, "x.img", {IDS_OPEN_FAILED}, "Unable to open A:",
       JobOutcome::Refused, 2},
  };
  for (const Case& c : cases) {
    auto disk = MemoryDisk::Formatted(18);
    // Overrides the geometry after formatting, while the bytes stay those of a 1440 kB disk. 36
    // gives a medium the detection does not know.
    disk->sectorsPerTrack = c.diskSectors;
    disk->failingOpen = c.failingOpen;
    std::vector<unsigned char> before = disk->bytes;
    if (c.file != "none.img") {
      // With a trailer value the file gets the full size that belongs to it, for example 9 * 80 *
      // 2 * 512 = 737280 bytes, so the image is sound in itself and the mismatch is with the disk.
      WriteFileBytes(dir / c.file, Pattern(c.imageSectors ? c.imageSectors * 80 * 2 * 512 : 20000, 2));
      if (c.imageSectors) {
        ASSERT_EQ(AppendDescriptionTrailer(dir / c.file, "t", c.imageSectors), 0);
      }
    }
    auto owner = Write(disk, c.file);
    EXPECT_EQ(owner->Last(), JOB_FAILED) << c.name;
    EXPECT_EQ(owner->outcome, c.outcome) << c.name;
    EXPECT_EQ(owner->sink.Ids(), c.ids) << c.name;
    // The ID check above does not stop the test when it fails, so the list may be empty here.
    if (!c.text.empty() && !owner->sink.shown.empty()) {
      EXPECT_EQ(owner->sink.shown[0].text, c.text) << c.name;
    }
    EXPECT_EQ(Writes(*disk), 0u) << c.name;
    EXPECT_TRUE(disk->bytes == before) << c.name;
    EXPECT_EQ(disk->opens, disk->closes) << c.name;
  }
}

TEST_F(WriteJob, WriteFailuresNameTheirCause) {
  // The text depends on what the image tells about itself. With a trailer its format has already
  // been matched to the disk, so the disk is blamed; without one the user is asked to check
  // density and format as well.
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
    // 512000 bytes are 50 chunks of 10240, so the 51st write is the one that fails, after the disk
    // has been changed. sectorsPerTrack stays 18, so the detection still sees a 1440 kB disk.
    disk->bytes.resize(512000);  // a medium that ends early
    WriteFileBytes(dir / "w.img", Pattern(1474560, 4));
    if (c.trailer) {
      ASSERT_EQ(AppendDescriptionTrailer(dir / "w.img", "t", 18), 0);
    }
    bool deviceClosedAtMessage = false;  // the drive is free while the message waits
    before = [&](TestJobOwner& o) {
      o.onShow = [&](TestJobOwner&) { deviceClosedAtMessage = disk->opens == disk->closes; };
    };
    auto owner = Write(disk, "w.img");
    EXPECT_TRUE(deviceClosedAtMessage) << c.name;
    EXPECT_EQ(owner->Last(), JOB_FAILED) << c.name;
    // A write-protected disk took nothing: refused.
    EXPECT_EQ(owner->outcome, c.writeProtected ? JobOutcome::Refused : JobOutcome::Failed) << c.name;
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
  // The three progress statuses are all that was posted: a cancelled job sends no closing status.
  EXPECT_EQ(owner->posted.size(), 3u);
  EXPECT_EQ(owner->outcome, JobOutcome::Cancelled);
  // The flag set during the third status does not hold back the fourth chunk, which is still
  // written but no longer reported.
  EXPECT_EQ(Writes(*disk), 4u);
  EXPECT_EQ(disk->opens, disk->closes);
}

// The cancel arrives during a write, and that write is completed in both rows. At 1464320 = 143 *
// 10240 it is the last chunk, so the disk is complete and the job ends as Done. At 1454080 = 142 *
// 10240 one chunk is still missing and the job ends as Cancelled.
TEST_F(WriteJob, ACancelAfterTheLastChunkEndsAsDoneForAnOwnerThatWaits) {
  struct Case {
    const char* name;
    bool waits;         // the owner reports the worker's outcome after a cancel
    uint64_t cancelAt;  // position of the write during which cancel is pressed
    bool done;
  } cases[] = {
      {"during the last chunk", true, 1464320, true},
      {"during the chunk before the last", true, 1454080, false},
  };
  for (const Case& c : cases) {
    auto disk = MemoryDisk::Formatted(18);
    const std::vector<unsigned char> before_ = disk->bytes;
    const std::vector<unsigned char> image = Pattern(1474560, 8);
    WriteFileBytes(dir / "c.img", image);
    const uint64_t cancelAt = c.cancelAt;
    job.cancelWaitsForOutcome = c.waits;
    // The owner is created inside Write, so a disk hook that needs it has to be installed from
    // here.
    before = [disk, cancelAt](TestJobOwner& owner) {
      disk->onRequest = [&owner, cancelAt](const MemoryDisk::Request& r) {
        if (r.write && r.position == cancelAt) owner.state.cancel = 1;
      };
    };
    auto owner = Write(disk, "c.img");
    // The hook holds a reference to the owner, which is destroyed at the end of this pass.
    disk->onRequest = nullptr;
    if (c.done) {
      EXPECT_EQ(owner->Last(), JOB_DONE) << c.name;
      EXPECT_EQ(owner->outcome, JobOutcome::Done) << c.name;
      EXPECT_EQ(disk->bytes, image) << c.name;
    } else {
      EXPECT_EQ(owner->Last(), JOB_PROGRESS) << c.name;
      EXPECT_EQ(owner->outcome, JobOutcome::Cancelled) << c.name;
      // Everything but the last chunk is the image's; the last is as it was.
      EXPECT_TRUE(std::equal(image.begin(), image.begin() + 1464320, disk->bytes.begin())) << c.name;
      EXPECT_TRUE(std::equal(before_.begin() + 1464320, before_.end(), disk->bytes.begin() + 1464320)) << c.name;
    }
    EXPECT_EQ(disk->opens, disk->closes) << c.name;
  }
}

}  // namespace
}  // namespace dw
