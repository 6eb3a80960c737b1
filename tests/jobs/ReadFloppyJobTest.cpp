// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "Bzip2Files.h"
#include "Containers.h"
#include "DescriptionTrailer.h"
#include "FileNames.h"
#include "Jobs.h"
#include "Messages.h"
#include "Progress.h"
#include "RescueMap.h"
#include "Sha256sum.h"
#include "TempDir.h"
#include "TestJobOwner.h"
#include "TrailerOf.h"

namespace dw {
namespace {

const Pattern7 kMarker = StreamMarker();
const Pattern7 kSignature = StubSignature();

using test::FileExists;
using test::MemoryDisk;
using test::ReadFileBytes;
using test::TempDir;
using test::TestJobOwner;
using test::WriteFileBytes;

// Names of the files in `dir`, sorted.
std::vector<std::string> FilesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

JobDescription Described(const std::string& description) {
  JobDescription job;
  job.description = description;
  return job;
}

// Bytes no compressor shrinks much (a full image stays near the disk's size).
void FillUnlikeText(std::vector<unsigned char>* bytes) {
  uint32_t x = 2463534242u;
  for (unsigned char& b : *bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<unsigned char>(x);
  }
}

// What a command prints on standard output, run through the shell.
std::vector<unsigned char> CommandOutput(const std::string& command) {
  std::vector<unsigned char> out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  unsigned char chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.insert(out.end(), chunk, chunk + got);
  pclose(pipe);
  return out;
}

class ReadJob : public ::testing::Test {
 protected:
  // Runs one read job of `disk` into `name` the way a Start handler starts
  // it: `job` with the image's path, form and the description "backup".
  std::unique_ptr<TestJobOwner> Read(std::shared_ptr<MemoryDisk> disk, const std::string& name) {
    auto owner = std::make_unique<TestJobOwner>(std::move(disk));
    JobDescription described = job;
    described.imagePath = dir / name;
    described.compressed = !HasExtension(name, ".img");
    owner->state.ResetProgress();
    owner->stubSource = stubSource;
    if (before) before(*owner);
    owner->outcome = RunFloppyJob(JobKind::Read, *owner, *owner, described);
    return owner;
  }

  std::string Description(const std::string& path) {
    test::TrailerContent trailer = test::TrailerOf(path);
    return trailer.description + "/" + std::to_string(trailer.sectorsPerTrack);
  }

  TempDir dir;
  JobDescription job = Described("backup");  // drive A:, no emergency, not compatible
  std::string stubSource;
  std::function<void(TestJobOwner&)> before;
};

TEST_F(ReadJob, EachFormAndSize) {
  struct Case {
    const char* name;
    int sectors;
    int compatible;
    size_t fileSize;  // 0: compressed, checked by decompressing
    int chunks;
  } cases[] = {
      {"disk.img", 18, 0, 1474560 + 1024, 144},
      {"disk.IMG", 18, 1, 1474560, 144},
      {"small.img", 9, 0, 737280 + 1024, 72},
      {"big.img", 21, 0, 1720320 + 1024, 168},
      {"disk.imz", 18, 1, 0, 144},  // compatible mode keeps the trailer of compressed forms
      {"big.imz", 21, 0, 0, 168},
  };
  for (const Case& c : cases) {
    job.compatible = c.compatible != 0;
    auto disk = MemoryDisk::Formatted(c.sectors);
    auto owner = Read(disk, c.name);
    const std::string path = dir / c.name;
    EXPECT_EQ(owner->Last(), JOB_DONE) << c.name;
    EXPECT_EQ(owner->outcome, JobOutcome::Done) << c.name;
    EXPECT_EQ(owner->drives, std::vector<std::string>{"A:"}) << c.name;
    EXPECT_EQ(owner->Count(JOB_PROGRESS), c.chunks) << c.name;
    EXPECT_TRUE(owner->sink.shown.empty()) << c.name;
    // One request more than the disk holds: the last lies past its end.
    EXPECT_EQ(disk->requests.size(), static_cast<size_t>(c.chunks + 1)) << c.name;
    EXPECT_EQ(disk->opens, disk->closes) << c.name;
    EXPECT_EQ(owner->state.percent, 100) << c.name;
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    if (c.fileSize) {
      ASSERT_EQ(bytes.size(), c.fileSize) << c.name;
      EXPECT_TRUE(std::equal(disk->bytes.begin(), disk->bytes.end(), bytes.begin())) << c.name;
    } else {
      EXPECT_EQ(test::DecompressImage(path), disk->bytes) << c.name;
    }
    std::string expected = c.compatible && c.fileSize ? "/0" : "backup/" + std::to_string(c.sectors);
    EXPECT_EQ(Description(path), expected) << c.name;
  }
}

TEST_F(ReadJob, StartSectorsOfA1440kRead) {
  auto disk = MemoryDisk::Formatted(18);
  Read(disk, "disk.img");
  ASSERT_EQ(disk->requests.size(), 145u);
  for (size_t i = 0; i < disk->requests.size(); ++i) {
    EXPECT_EQ(disk->requests[i].position, i * 10240);
    EXPECT_EQ(disk->requests[i].bytes, 10240u);
  }
}

TEST_F(ReadJob, SelfExtractingImageBeginsWithTheStub) {
  std::vector<unsigned char> program(4096, 0xCC);
  std::vector<unsigned char> stub = {0x4D, 0x5A, 0x90, 0x00, 0x03, 0x00, 0x00, 0x11};
  program.insert(program.end(), stub.begin(), stub.end());
  stubSource = dir / "diskwright";
  WriteFileBytes(stubSource, program);
  auto disk = MemoryDisk::Formatted(9);
  auto owner = Read(disk, "self.exe");
  EXPECT_EQ(owner->Last(), JOB_DONE);
  std::vector<unsigned char> bytes = ReadFileBytes(dir / "self.exe");
  ASSERT_GT(bytes.size(), 16u);
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), bytes.begin()));
  EXPECT_TRUE(std::equal(kMarker.begin(), kMarker.end(), bytes.begin() + 8));
  EXPECT_EQ(test::DecompressImage(dir / "self.exe", 8), disk->bytes);
  EXPECT_EQ(Description(dir / "self.exe"), "backup/9");
}

// The stream of .imz and .exe is one bzip2 stream of block size 9 that the
// bzip2 tool decodes to the disk, hardly larger than the tool's own: blocks
// end five chunks and one chunk before the end, so a 1440 kB disk that the
// tool packs in two blocks takes four.
TEST_F(ReadJob, CompressedFormsHoldOneBzip2StreamOfTheDisk) {
  std::vector<unsigned char> program(3000, 0xCC);
  const std::vector<unsigned char> stub = {0x4D, 0x5A, 0x90, 0x00, 0x03, 0x00, 0x00, 0x22};
  program.insert(program.end(), stub.begin(), stub.end());
  stubSource = dir / "diskwright";
  WriteFileBytes(stubSource, program);
  auto disk = MemoryDisk::Formatted(18);
  // Half of it text-like runs, half random: each block sorts differently,
  // and the small blocks at the end take more room compressed than the
  // compressor hands out at a time.
  FillUnlikeText(&disk->bytes);
  for (size_t i = 0; i < disk->bytes.size() / 2; ++i)
    disk->bytes[i] = static_cast<unsigned char>("FAT12 boot sector "[(i / 3) % 18]);
  WriteFileBytes(dir / "disk.raw", disk->bytes);
  const std::string raw = dir / "disk.raw";
  const size_t tool = CommandOutput("bzip2 -9 -c '" + raw + "'").size();
  ASSERT_GT(tool, 700000u);
  ASSERT_EQ(CommandOutput("bzip2 -9 -c '" + raw + "' | bzip2 -tvv 2>&1 | grep -c 'huff+mtf'"),
            std::vector<unsigned char>({'2', '\n'}));
  // libbzip2 through Python decodes exactly one stream and leaves the trailer.
  const std::string oneStream =
      "python3 -c 'import bz2, sys; d = bz2.BZ2Decompressor(); "
      "sys.stdout.buffer.write(d.decompress(open(sys.argv[1], \"rb\").read())); "
      "print(d.eof, len(d.unused_data))' ";
  std::vector<unsigned char> decoded = disk->bytes;
  for (char c : std::string("True 1024\n")) decoded.push_back(static_cast<unsigned char>(c));
  for (const char* name : {"disk.imz", "disk.exe"}) {
    SCOPED_TRACE(name);
    auto owner = Read(disk, name);
    ASSERT_EQ(owner->outcome, JobOutcome::Done);
    const std::vector<unsigned char> bytes = ReadFileBytes(dir / name);
    const size_t start = HasExtension(name, ".exe") ? stub.size() : 0;
    ASSERT_GT(bytes.size(), start + kTrailerSize);
    EXPECT_TRUE(std::equal(stub.begin(), stub.begin() + static_cast<long>(start), bytes.begin()));
    EXPECT_LT(bytes.size() - start - kTrailerSize, tool + tool / 100);
    const std::string stream = dir / "stream.bz2";
    WriteFileBytes(stream, std::vector<unsigned char>(bytes.begin() + static_cast<long>(start), bytes.end()));
    EXPECT_EQ(CommandOutput(oneStream + "'" + stream + "'"), decoded);
    EXPECT_EQ(CommandOutput("head -c -" + std::to_string(kTrailerSize) + " '" + stream +
                            "' | bzip2 -tvv 2>&1 | grep -c 'huff+mtf'"),
              std::vector<unsigned char>({'4', '\n'}));
    EXPECT_EQ(CommandOutput("bzip2 -dc '" + stream + "' 2>/dev/null"), disk->bytes);
  }
}

// The map an emergency read writes beside its image, as ddrescue's tools read it.
std::string MapText(const std::string& path) {
  const std::vector<unsigned char> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

constexpr const char* kMapHeading =
    "# Mapfile. Created by Diskwright version 1.5.2\n";

// A map this program wrote, with its identity line checked: the SHA-256 (as
// sha256sum computes it) of the image's sector area; the text without it.
std::string MapTextOfImage(const std::string& mapPath, const std::string& imagePath) {
  std::string text = MapText(mapPath);
  std::vector<unsigned char> area = ReadFileBytes(imagePath);
  area.resize(std::min<size_t>(area.size(), 1474560));
  const std::string line = "# sha256 of image: " + test::Sha256sum(area) + "\n";
  const size_t at = text.find(line);
  EXPECT_NE(at, std::string::npos) << text;
  if (at != std::string::npos) text.erase(at, line.size());
  return text;
}

TEST_F(ReadJob, EmergencyModeSavesUnreadableSectorsAsZerosAndListsThem) {
  struct Case {
    const char* name;
    std::set<uint32_t> bad;
    std::string report;  // "" when nothing is reported; the map's path follows
    JobOutcome outcome;
    int progress;        // JOB_PROGRESS posts: one a sector, and one a sector of each retry pass
    std::string map;     // the map after the heading line
  } cases[] = {
      {"a healthy disk ends as a normal read", {}, "", JobOutcome::Done, 2880,
       "# Emergency read of a 1440 kB disk: 0 unreadable sectors\n"
       "# current_pos  current_status  current_pass\n"
       "0x00167E00     +               1\n"
       "#      pos        size  status\n"
       "0x00000000  0x00168000  +\n"},
      {"bad sectors at the start, in the middle and at the end",
       {0, 1000, 2879},
       "Unreadable sectors saved as zeros: 3 (cylinder/head/sector: 0/0/1, 27/1/11, 79/1/18)\nThe map ",
       JobOutcome::DoneWithLosses, 2880 + 4 * 3,
       // The last pass of four goes forwards: it ends at the last sector.
       "# Emergency read of a 1440 kB disk: 3 unreadable sectors\n"
       "# current_pos  current_status  current_pass\n"
       "0x00167E00     +               1\n"
       "#      pos        size  status\n"
       "0x00000000  0x00000200  -\n"
       "0x00000200  0x0007CE00  +\n"
       "0x0007D000  0x00000200  -\n"
       "0x0007D200  0x000EAC00  +\n"
       "0x00167E00  0x00000200  -\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    job.emergency = true;
    auto disk = MemoryDisk::Formatted(18);
    disk->badSectors = c.bad;
    auto owner = Read(disk, "rescue.img");
    EXPECT_EQ(owner->Last(), JOB_DONE);
    EXPECT_EQ(owner->outcome, c.outcome);
    EXPECT_EQ(owner->Count(JOB_PROGRESS), c.progress);
    EXPECT_EQ(owner->state.unreadableSectors, c.bad.size());
    if (c.report.empty()) {
      EXPECT_TRUE(owner->sink.shown.empty());
    } else {
      ASSERT_EQ(owner->sink.Ids(), std::vector<int>{IDS_UNREADABLE_SECTORS});
      EXPECT_EQ(owner->sink.shown[0].text, c.report + (dir / "rescue.img.map") + " names every one of them.");
      EXPECT_EQ(owner->sink.shown[0].icon, MsgIcon::Information);
    }
    EXPECT_EQ(MapTextOfImage(dir / "rescue.img.map", dir / "rescue.img"), kMapHeading + c.map);
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"rescue.img", "rescue.img.map"}));
    std::vector<unsigned char> bytes = ReadFileBytes(dir / "rescue.img");
    ASSERT_EQ(bytes.size(), 1474560u + 1024u);
    for (uint32_t sector = 0; sector < 2880; ++sector) {
      auto image = bytes.begin() + sector * 512;
      if (c.bad.count(sector)) {
        ASSERT_TRUE(std::all_of(image, image + 512, [](unsigned char b) { return b == 0; })) << sector;
      } else {
        ASSERT_TRUE(std::equal(image, image + 512, disk->bytes.begin() + sector * 512)) << sector;
      }
    }
  }
}

// Makes writes beyond `bytes` fail for as long as it lives, as a full disk does.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_;
};

TEST_F(ReadJob, FailuresLeaveTheOldImageAndNoTemporaryFile) {
  const std::vector<unsigned char> old(5000, 0x6B);
  const std::string badSector =
      "Failed to read sector on floppy disk (error: 23).\nThe disk is probably bad and should be replaced. Emergency "
      "read mode can save the sectors that are still readable.";
  struct Case {
    const char* name;
    bool oldImage;
    std::function<void(MemoryDisk&)> fault;
    rlim_t sizeLimit;  // 0: none
    int id;
    std::string text;
    JobOutcome outcome = JobOutcome::Failed;  // Refused: before the first sector was read
    const char* image = "x.img";
  } cases[] = {
      {"read error", false, [](MemoryDisk& d) { d.badSectors = {500}; }, 0, IDS_READ_SECTOR_FAILED, badSector},
      {"read error over an old image", true, [](MemoryDisk& d) { d.badSectors = {2000}; }, 0,
       IDS_READ_SECTOR_FAILED, badSector},
      {"full disk", false, nullptr, 700000, IDS_WRITE_IMAGE_FAILED, "Failed to write image file"},
      {"full disk over an old image", true, nullptr, 700000, IDS_WRITE_IMAGE_FAILED, "Failed to write image file"},
      // The stream is written beside the job: its failure still fails the job.
      {"full disk, compressed", true, [](MemoryDisk& d) { FillUnlikeText(&d.bytes); }, 300000,
       IDS_WRITE_IMAGE_FAILED, "Failed to write image file", JobOutcome::Failed, "x.imz"},
      {"transfer open fails after detection", true, [](MemoryDisk& d) { d.failingOpen = 2; }, 0, IDS_OPEN_FAILED,
       "Unable to open A:", JobOutcome::Refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"x.img", "x.imz"}) std::filesystem::remove_all(dir / name);
    if (c.oldImage) WriteFileBytes(dir / c.image, old);
    auto disk = MemoryDisk::Formatted(18);
    if (c.fault) c.fault(*disk);
    // While the message waits for the user, the drive is free and no
    // partial image is left.
    bool deviceClosedAtMessage = false;
    std::vector<std::string> filesAtMessage;
    before = [&](TestJobOwner& o) {
      o.onShow = [&](TestJobOwner&) {
        deviceClosedAtMessage = disk->opens == disk->closes;
        filesAtMessage = FilesIn(dir);
      };
    };
    std::unique_ptr<TestJobOwner> owner;
    {
      std::unique_ptr<FileSizeLimit> limit;
      if (c.sizeLimit) limit = std::make_unique<FileSizeLimit>(c.sizeLimit);
      owner = Read(disk, c.image);
    }
    EXPECT_EQ(owner->posted.back(), (std::pair<JobKind, int>{JobKind::Read, JOB_FAILED}));
    EXPECT_EQ(owner->outcome, c.outcome);
    ASSERT_EQ(owner->sink.Ids(), std::vector<int>{c.id});
    EXPECT_EQ(owner->sink.shown[0].text, c.text);
    if (c.oldImage) {
      EXPECT_EQ(ReadFileBytes(dir / c.image), old);
    } else {
      EXPECT_FALSE(FileExists(dir / c.image));
    }
    EXPECT_EQ(FilesIn(dir), c.oldImage ? std::vector<std::string>{c.image} : std::vector<std::string>{});
    EXPECT_EQ(disk->opens, disk->closes);
    EXPECT_TRUE(deviceClosedAtMessage);
    EXPECT_EQ(filesAtMessage, FilesIn(dir));
  }
}

TEST_F(ReadJob, AFailedTrailerEndsFailedWithoutMessageAndKeepsTheImage) {
  auto disk = MemoryDisk::Formatted(18);
  std::unique_ptr<TestJobOwner> owner;
  {
    FileSizeLimit limit(1474560 + 100);
    owner = Read(disk, "t.img");
  }
  EXPECT_EQ(owner->Last(), JOB_FAILED);
  EXPECT_EQ(owner->outcome, JobOutcome::Failed);
  EXPECT_TRUE(owner->sink.shown.empty());
  // The image is its sector area alone: none of the trailer's first 100
  // bytes, which fitted under the limit, is left.
  EXPECT_EQ(ReadFileBytes(dir / "t.img"), disk->bytes);
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"t.img"});
}

TEST_F(ReadJob, ASuccessfulReadReplacesTheOldImage) {
  WriteFileBytes(dir / "x.imz", std::vector<unsigned char>(5000, 0x6B));
  auto disk = MemoryDisk::Formatted(9);
  auto owner = Read(disk, "x.imz");
  EXPECT_EQ(owner->Last(), JOB_DONE);
  EXPECT_EQ(test::DecompressImage(dir / "x.imz"), disk->bytes);
  EXPECT_EQ(Description(dir / "x.imz"), "backup/9");
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"x.imz"});
  EXPECT_EQ(owner->state.KindText(), "720 kB");
  // Detection and transfer both open the device for reading.
  EXPECT_EQ(disk->accesses, (std::vector<DeviceAccess>{DeviceAccess::Read, DeviceAccess::Read}));
}

// Another program puts a file of its own under the image's name during the
// read, which the file system may give the old file's inode number (ext4
// does at once once that inode is free): the job asks before it replaces
// that file, and on No leaves it as it is, with nothing else behind.
TEST_F(ReadJob, ANameRecreatedDuringTheReadIsNotReplacedUnasked) {
  for (const char* name : {"x.img", "x.imz"}) {
    SCOPED_TRACE(name);
    const std::string path = dir / name;
    WriteFileBytes(path, std::vector<unsigned char>(5000, 0x6B));
    const std::vector<unsigned char> other(7000, 0x3C);
    before = [&](TestJobOwner& owner) {
      owner.onPost = [&](TestJobOwner& o, int status) {
        if (status != JOB_PROGRESS || o.Count(JOB_PROGRESS) != 1) return;
        std::remove(path.c_str());
        WriteFileBytes(path, other);
      };
    };
    auto owner = Read(MemoryDisk::Formatted(18), name);
    EXPECT_EQ(owner->sink.Ids(), std::vector<int>{IDS_NAME_APPEARED});
    EXPECT_EQ(owner->outcome, JobOutcome::Failed);
    EXPECT_EQ(ReadFileBytes(path), other);
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{name});
    std::remove(path.c_str());
  }
}

TEST_F(ReadJob, CancelDeletesThePartialFileAndPostsNothingMore) {
  // A compressed image's stream is abandoned on its own thread as well.
  for (const char* name : {"x.img", "x.imz"}) {
    SCOPED_TRACE(name);
    auto disk = MemoryDisk::Formatted(18);
    before = [](TestJobOwner& owner) {
      owner.onPost = [](TestJobOwner& o, int) {
        if (o.Count(JOB_PROGRESS) == 10) o.state.cancel = 1;
      };
    };
    const std::vector<unsigned char> old(3000, 0x4C);
    WriteFileBytes(dir / name, old);
    auto owner = Read(disk, name);
    EXPECT_EQ(owner->posted.size(), 10u);
    EXPECT_EQ(owner->Last(), JOB_PROGRESS);
    EXPECT_EQ(owner->outcome, JobOutcome::Cancelled);
    EXPECT_EQ(disk->requests.size(), 11u);
    // The old image is as it was, and nothing else is left.
    EXPECT_EQ(ReadFileBytes(dir / name), old);
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{name});
    EXPECT_EQ(disk->opens, disk->closes);
    std::filesystem::remove(dir / name);
  }
}

// An owner that waits for the worker's outcome after a cancel (the Linux
// front end) gets a complete image from a cancel that came too late; one
// that reports "cancelled" at once (the window) keeps the old image.
TEST_F(ReadJob, ACancelAfterTheLastChunkCompletesTheImageForAnOwnerThatWaits) {
  struct Case {
    const char* name;
    bool emergency;
    bool waits;
    uint64_t cancelAt;  // position of the request during which cancel is pressed
    bool done;
  } cases[] = {
      {"during the last chunk", false, true, 1464320, true},
      {"during the read past the end", false, true, 1474560, true},
      {"during the last sector, emergency", true, true, 1474048, true},
      {"during the chunk before the last", false, true, 1454080, false},
      {"during the sector before the last, emergency", true, true, 1473536, false},
      {"during the last chunk, owner not waiting", false, false, 1464320, false},
  };
  for (const Case& c : cases) {
    job.emergency = c.emergency;
    job.cancelWaitsForOutcome = c.waits;
    auto disk = MemoryDisk::Formatted(18);
    const uint64_t cancelAt = c.cancelAt;
    before = [disk, cancelAt](TestJobOwner& owner) {
      disk->onRequest = [&owner, cancelAt](const MemoryDisk::Request& r) {
        if (r.position == cancelAt) owner.state.cancel = 1;
      };
    };
    const std::vector<unsigned char> old(3000, 0x4C);
    WriteFileBytes(dir / "x.img", old);
    std::filesystem::remove(dir / "x.img.map");
    auto owner = Read(disk, "x.img");
    disk->onRequest = nullptr;
    const std::vector<unsigned char> image = ReadFileBytes(dir / "x.img");
    if (c.done) {
      EXPECT_EQ(owner->Last(), JOB_DONE) << c.name;
      EXPECT_EQ(owner->outcome, JobOutcome::Done) << c.name;
      ASSERT_EQ(image.size(), 1474560u + 1024) << c.name;
      EXPECT_TRUE(std::equal(disk->bytes.begin(), disk->bytes.end(), image.begin())) << c.name;
      EXPECT_EQ(Description(dir / "x.img"), "backup/18") << c.name;
    } else {
      EXPECT_EQ(owner->Last(), JOB_PROGRESS) << c.name;
      EXPECT_EQ(owner->outcome, JobOutcome::Cancelled) << c.name;
      EXPECT_EQ(image, old) << c.name;
    }
    // A completed emergency read has its map beside it.
    const std::vector<std::string> files =
        c.done && c.emergency ? std::vector<std::string>{"x.img", "x.img.map"} : std::vector<std::string>{"x.img"};
    EXPECT_EQ(FilesIn(dir), files) << c.name;
    EXPECT_EQ(disk->opens, disk->closes) << c.name;
  }
}

TEST_F(ReadJob, FailureBeforeTheOutputLeavesAnExistingFileUntouched) {
  struct Case {
    const char* name;
    std::function<void(MemoryDisk&)> fault;
    int id;
  } cases[] = {
      {"undetectable disk", [](MemoryDisk& d) { d.sectorsPerTrack = 15; }, IDS_UNKNOWN_MEDIUM},
      {"failing query", [](MemoryDisk& d) { d.queryFails = true; }, IDS_UNKNOWN_MEDIUM},
      {"no drive", [](MemoryDisk& d) { d.openFails = true; }, IDS_OPEN_FAILED},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "old.img";
    WriteFileBytes(path, std::vector<unsigned char>(100, 7));
    auto disk = MemoryDisk::Formatted(18);
    c.fault(*disk);
    auto owner = Read(disk, "old.img");
    EXPECT_EQ(owner->posted, (std::vector<std::pair<JobKind, int>>{{JobKind::Read, JOB_FAILED}})) << c.name;
    EXPECT_EQ(owner->outcome, JobOutcome::Refused) << c.name;  // nothing was read
    EXPECT_EQ(owner->sink.Ids(), std::vector<int>{c.id}) << c.name;
    EXPECT_EQ(ReadFileBytes(path), std::vector<unsigned char>(100, 7)) << c.name;
    EXPECT_TRUE(disk->requests.empty()) << c.name;
  }
}

TEST_F(ReadJob, OutputThatCannotBeCreated) {
  auto disk = MemoryDisk::Formatted(18);
  auto owner = Read(disk, "no/such/folder.img");
  EXPECT_EQ(owner->Last(), JOB_FAILED);
  // The reason is the system's, found before the first sector is read.
  ASSERT_EQ(owner->sink.Ids(), std::vector<int>{IDS_CREATE_FAILED_BECAUSE});
  EXPECT_EQ(owner->sink.shown[0].text, "Unable to create " + (dir / "no/such/folder.img") + ": No such file or directory");
  EXPECT_EQ(disk->opens, disk->closes);
  EXPECT_TRUE(disk->requests.empty());
}

TEST_F(ReadJob, RateTextAndProgressValues) {
  EXPECT_EQ(RateText(10, 0), "0");
  EXPECT_EQ(RateText(720, 2), "360.0");
  EXPECT_EQ(RateText(1440, 3), "480.0");
  EXPECT_EQ(RateText(100, 3), "33.3");

  // The clock advances one second every 36 chunks (360 kB): 720 kB after 2 s.
  auto disk = MemoryDisk::Formatted(18);
  int calls = 0;
  std::vector<std::string> rates;
  before = [&](TestJobOwner& owner) {
    owner.clock = [&calls]() {
      long long now = 5000 + calls / 36;
      ++calls;
      return now;
    };
    owner.onPost = [&rates](TestJobOwner& o, int status) {
      if (status == JOB_PROGRESS) rates.push_back(o.state.RateText());
    };
  };
  Read(disk, "r.img");
  ASSERT_EQ(rates.size(), 144u);
  EXPECT_EQ(rates[0], "0");
  EXPECT_EQ(rates[71], "360.0");  // 72 chunks = 720 kB at 2 s
}


// What the progress shows during a retry pass: sectors, pass, passes.
using RetryStatus = std::tuple<int, int, int>;

TEST_F(ReadJob, RetryPassesReadTheUnreadableSectorsAgainInAlternatingDirections) {
  struct Case {
    const char* name;
    std::set<uint32_t> bad;
    std::map<uint32_t, int> weak;  // sector: reads that fail before it reads
    int retries;
    std::vector<uint32_t> retried;  // sectors read after the first pass, in order
    std::set<uint32_t> zeros;       // sectors left unreadable
    std::vector<RetryStatus> shown;
  } cases[] = {
      // -t N: N + 1 passes after the first, so that each sector is read
      // N + 2 times, as often as ddrescue -r N reads it (copy, trim, N retries).
      {"persistent errors: four passes, backwards first", {0, 1000, 2879}, {}, 3,
       {2879, 1000, 0, 0, 1000, 2879, 2879, 1000, 0, 0, 1000, 2879}, {0, 1000, 2879},
       {{3, 1, 4}, {3, 1, 4}, {3, 1, 4}, {3, 2, 4}, {3, 2, 4}, {3, 2, 4}, {3, 3, 4}, {3, 3, 4}, {3, 3, 4},
        {3, 4, 4}, {3, 4, 4}, {3, 4, 4}}},
      {"transient errors on the first, a middle and the last sector read in later passes", {},
       {{0, 1}, {1000, 2}, {2879, 4}}, 3, {2879, 1000, 0, 1000, 2879, 2879, 2879}, {},
       {{3, 1, 4}, {3, 1, 4}, {3, 1, 4}, {2, 2, 4}, {2, 2, 4}, {1, 3, 4}, {1, 4, 4}}},
      {"no retries: one pass after the first", {}, {{1000, 2}}, 0, {1000}, {1000}, {{1, 1, 1}}},
      {"one retry too few", {5}, {{1000, 3}}, 1, {1000, 5, 5, 1000}, {5, 1000}, {{2, 1, 2}, {2, 1, 2}, {2, 2, 2}, {2, 2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    job.emergency = true;
    job.retries = c.retries;
    auto disk = MemoryDisk::Formatted(18);
    disk->badSectors = c.bad;
    disk->weakSectors = c.weak;
    std::vector<RetryStatus> shown;
    before = [&shown](TestJobOwner& owner) {
      owner.onPost = [&shown](TestJobOwner& o, int status) {
        if (status == JOB_PROGRESS && o.state.retryPass > 0)
          shown.emplace_back(o.state.retrySectors, o.state.retryPass, o.state.retryPasses);
      };
    };
    auto owner = Read(disk, "rescue.img");
    EXPECT_EQ(owner->outcome, c.zeros.empty() ? JobOutcome::Done : JobOutcome::DoneWithLosses);
    EXPECT_EQ(owner->state.unreadableSectors, c.zeros.size());
    ASSERT_GE(disk->requests.size(), 2881u);
    std::vector<uint32_t> retried;
    for (size_t i = 2881; i < disk->requests.size(); ++i) {
      EXPECT_EQ(disk->requests[i].bytes, 512u);
      retried.push_back(static_cast<uint32_t>(disk->requests[i].position / 512));
    }
    EXPECT_EQ(retried, c.retried);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(owner->state.retryPass, 0);
    std::vector<unsigned char> bytes = ReadFileBytes(dir / "rescue.img");
    ASSERT_EQ(bytes.size(), 1474560u + 1024u);
    for (uint32_t sector = 0; sector < 2880; ++sector) {
      auto image = bytes.begin() + sector * 512;
      if (c.zeros.count(sector)) {
        ASSERT_TRUE(std::all_of(image, image + 512, [](unsigned char b) { return b == 0; })) << sector;
      } else {
        ASSERT_TRUE(std::equal(image, image + 512, disk->bytes.begin() + sector * 512)) << sector;
      }
    }
    EXPECT_EQ(Description(dir / "rescue.img"), "backup/18");
    // The map marks exactly the sectors left as zeros.
    RescueMap map;
    ASSERT_EQ(ReadRescueMap(dir / "rescue.img.map", &map), 0);
    EXPECT_EQ(map.diskBytes, 1474560u);
    EXPECT_EQ(std::set<uint32_t>(map.unreadable.begin(), map.unreadable.end()), c.zeros);
  }
}

TEST_F(ReadJob, ANormalReadRemovesAStaleMapAndAnEmergencyReadReplacesIt) {
  struct Case {
    const char* name;
    const char* image;
    bool emergency;
    bool mapAfter;
  } cases[] = {
      {"normal .img", "x.img", false, false},
      {"normal .imz", "x.imz", false, false},
      {"emergency .img", "x.img", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string map = dir / (std::string(c.image) + ".map");
    WriteFileBytes(map, std::string("# stale\n0x0 + 1\n0x0 0x168000 -\n").data(), 32);
    job.emergency = c.emergency;
    auto owner = Read(MemoryDisk::Formatted(18), c.image);
    EXPECT_EQ(owner->outcome, JobOutcome::Done);
    EXPECT_EQ(FileExists(map), c.mapAfter);
    if (c.mapAfter) {
      EXPECT_NE(MapText(map).find("\n0x00000000  0x00168000  +\n"), std::string::npos) << MapText(map);
    }
    std::filesystem::remove(dir / c.image);
  }
}

TEST_F(ReadJob, ACancelledOrFailedEmergencyReadLeavesTheOldImageAndMap) {
  const std::vector<unsigned char> oldImage(737280 + 1024, 0x3C);
  const std::string oldMap = "# old\n0x0 + 1\n0x00000000 0x000B4000 +\n";
  struct Case {
    const char* name;
    bool cancelInRetries;
    rlim_t sizeLimit;  // 0: none
    JobOutcome outcome;
  } cases[] = {
      {"cancelled during a retry pass", true, 0, JobOutcome::Cancelled},
      {"a full disk", false, 700000, JobOutcome::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir / "x.img", oldImage);
    WriteFileBytes(dir / "x.img.map", oldMap.data(), oldMap.size());
    job.emergency = true;
    auto disk = MemoryDisk::Formatted(18);
    disk->badSectors = {1000};
    if (c.cancelInRetries) {
      before = [disk](TestJobOwner& owner) {
        disk->onRequest = [&owner, disk](const MemoryDisk::Request& r) {
          if (disk->requests.size() == 2883) owner.state.cancel = 1;  // in the second retry pass
          (void)r;
        };
      };
    }
    std::unique_ptr<TestJobOwner> owner;
    {
      std::unique_ptr<FileSizeLimit> limit;
      if (c.sizeLimit) limit = std::make_unique<FileSizeLimit>(c.sizeLimit);
      owner = Read(disk, "x.img");
    }
    disk->onRequest = nullptr;
    before = nullptr;
    EXPECT_EQ(owner->outcome, c.outcome);
    EXPECT_EQ(ReadFileBytes(dir / "x.img"), oldImage);
    EXPECT_EQ(MapText(dir / "x.img.map"), oldMap);
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"x.img", "x.img.map"}));
    EXPECT_EQ(disk->opens, disk->closes);
  }
}

// An earlier emergency read's image: the disk with zeros at `lost`, a marker
// byte in sector 100 (the disk has another there), and its own trailer.
std::vector<unsigned char> EarlierImage(const MemoryDisk& disk, const std::set<uint32_t>& lost) {
  std::vector<unsigned char> image = disk.bytes;
  for (uint32_t s : lost) std::fill(image.begin() + s * 512, image.begin() + (s + 1) * 512, 0);
  image[100 * 512 + 7] ^= 0xFF;
  const std::string trailer = BuildDescriptionTrailer("earlier read", 18);
  image.insert(image.end(), trailer.begin(), trailer.end());
  return image;
}

TEST_F(ReadJob, AResumedReadReadsOnlyTheMarkedSectorsAndKeepsEveryOtherByte) {
  const std::set<uint32_t> lost = {5, 1000, 2870};
  struct Case {
    const char* name;
    std::set<uint32_t> bad;  // still unreadable now
    std::vector<uint32_t> read;
    std::string map;  // the map after the heading line
    std::string description = "";  // -d of the resume: a new trailer
  } cases[] = {
      {"every marked sector reads now", {}, {5, 1000, 2870},
       "# Emergency read of a 1440 kB disk: 0 unreadable sectors\n"
       "# current_pos  current_status  current_pass\n"
       "0x00166C00     +               1\n"
       "#      pos        size  status\n"
       "0x00000000  0x00168000  +\n"},
      {"one stays unreadable", {1000}, {5, 1000, 2870, 1000, 1000, 1000},
       "# Emergency read of a 1440 kB disk: 1 unreadable sector\n"
       "# current_pos  current_status  current_pass\n"
       "0x0007D000     +               1\n"
       "#      pos        size  status\n"
       "0x00000000  0x0007D000  +\n"
       "0x0007D000  0x00000200  -\n"
       "0x0007D200  0x000EAE00  +\n"},
      {"a description given goes into a new trailer", {}, {5, 1000, 2870},
       "# Emergency read of a 1440 kB disk: 0 unreadable sectors\n"
       "# current_pos  current_status  current_pass\n"
       "0x00166C00     +               1\n"
       "#      pos        size  status\n"
       "0x00000000  0x00168000  +\n",
       "after cleaning"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    job.description = c.description;
    auto disk = MemoryDisk::Formatted(18);
    const std::vector<unsigned char> earlier = EarlierImage(*disk, lost);
    WriteFileBytes(dir / "x.img", earlier);
    const std::string map = FormatRescueMap(1474560, {5, 1000, 2870}, 0);
    WriteFileBytes(dir / "x.img.map", map.data(), map.size());
    disk->badSectors = c.bad;
    job.emergency = true;
    job.resume = true;
    auto owner = Read(disk, "x.img");
    job.resume = false;
    EXPECT_EQ(owner->outcome, c.bad.empty() ? JobOutcome::Done : JobOutcome::DoneWithLosses);
    std::vector<uint32_t> read;
    for (const auto& r : disk->requests) {
      EXPECT_EQ(r.bytes, 512u);
      read.push_back(static_cast<uint32_t>(r.position / 512));
    }
    // First the sectors that tell the disk: the boot sector, the first FAT
    // sectors and one in each eighth of the disk, then the marked ones.
    std::vector<uint32_t> expected = {0, 1, 2, 180, 540, 900, 1260, 1620, 1980, 2340, 2700};
    expected.insert(expected.end(), c.read.begin(), c.read.end());
    EXPECT_EQ(read, expected);
    // The earlier image, with the sectors that read now in their places: the
    // marker and the trailer (description "earlier read", not this job's) stay.
    std::vector<unsigned char> expectedImage = earlier;
    for (uint32_t s : lost)
      if (!c.bad.count(s)) std::copy(disk->bytes.begin() + s * 512, disk->bytes.begin() + (s + 1) * 512, expectedImage.begin() + s * 512);
    if (!c.description.empty()) {
      expectedImage.resize(1474560);
      const std::string trailer = BuildDescriptionTrailer(c.description, 18);
      expectedImage.insert(expectedImage.end(), trailer.begin(), trailer.end());
    }
    EXPECT_TRUE(ReadFileBytes(dir / "x.img") == expectedImage);
    EXPECT_EQ(Description(dir / "x.img"), (c.description.empty() ? "earlier read" : c.description) + "/18");
    EXPECT_EQ(MapTextOfImage(dir / "x.img.map", dir / "x.img"), kMapHeading + c.map);
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"x.img", "x.img.map"}));
    EXPECT_EQ(disk->opens, disk->closes);
  }
}

TEST_F(ReadJob, AResumeThatCannotGoOnChangesNothing) {
  struct Case {
    const char* name;
    std::string map;  // "" : as the earlier read wrote it
    bool cancel;
    JobOutcome outcome;
    std::vector<int> ids;
    std::string text;
  } cases[] = {
      {"cancelled", "", true, JobOutcome::Cancelled, {}, ""},
      {"the map is of another kind of disk", FormatRescueMap(737280, {5}, 0), false, JobOutcome::Refused,
       {IDS_MAP_DISK_MISMATCH}, "The floppy disk doesn't match the image file.\nThe earlier read of {image} was of a 720 kB disk."},
      {"the map is damaged", "# Mapfile\n0x0 + 1\n0x00000000 0x00000200 +\n0x00000400 0x00000200 -\n", false,
       JobOutcome::Refused, {IDS_MAP_REJECTED}, "{image}.map is no map of a floppy disk that ddrescue would read: it is not used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto disk = MemoryDisk::Formatted(18);
    const std::vector<unsigned char> earlier = EarlierImage(*disk, {5, 1000});
    WriteFileBytes(dir / "x.img", earlier);
    const std::string map = c.map.empty() ? FormatRescueMap(1474560, {5, 1000}, 0) : c.map;
    WriteFileBytes(dir / "x.img.map", map.data(), map.size());
    if (c.cancel) {
      before = [disk](TestJobOwner& owner) {
        disk->onRequest = [&owner](const MemoryDisk::Request&) { owner.state.cancel = 1; };
      };
    }
    job.emergency = true;
    job.resume = true;
    auto owner = Read(disk, "x.img");
    job.resume = false;
    disk->onRequest = nullptr;
    before = nullptr;
    EXPECT_EQ(owner->outcome, c.outcome);
    EXPECT_EQ(owner->sink.Ids(), c.ids);
    if (!c.text.empty()) {
      std::string text = c.text;
      if (text.find("{image}") != std::string::npos) text.replace(text.find("{image}"), 7, dir / "x.img");
      EXPECT_EQ(owner->sink.shown[0].text, text);
    }
    EXPECT_TRUE(ReadFileBytes(dir / "x.img") == earlier);
    EXPECT_EQ(MapText(dir / "x.img.map"), map);
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"x.img", "x.img.map"}));
    EXPECT_EQ(disk->opens, disk->closes);
  }
}

TEST(RescueMapFile, ReadsWhatDdrescueWritesAndRefusesWhatIsNoMap) {
  struct Case {
    const char* name;
    std::string text;
    int result;
    uint64_t bytes;
    std::vector<uint32_t> unreadable;
  } cases[] = {
      {"ddrescue's own, with a pass and every status", "# Mapfile. Created by GNU ddrescue version 1.27\n"
       "# current_pos  current_status  current_pass\n0x00000400     -               3\n"
       "#      pos        size  status\n0x00000000  0x00000200  +\n0x00000200  0x00000400  ?\n"
       "0x00000600  0x00000200  *\n0x00000800  0x00000200  /\n0x00000A00  0x00000200  -\n"
       "0x00000C00  0x000B3400  +  # the rest\n",
       0, 737280, {1, 2, 3, 4, 5}},
      {"an older one without the pass, decimal numbers", "0 +\n0 737280 +\n", 0, 737280, {}},
      {"no status line", "0x0 0x200 +\n", -1, 0, {}},
      {"a gap", "0 + 1\n0x0 0x200 +\n0x400 0x200 +\n", -1, 0, {}},
      {"not whole sectors: a sector not wholly read is not read", "0 + 1\n0x0 0x300 +\n", 0, 0x300, {1}},
      {"an unknown status", "0 + 1\n0x0 0x200 x\n", -1, 0, {}},
      {"far larger than a floppy: no sectors listed", "0 + 1\n0x0 0x40000000 -\n", 0, 0x40000000, {}},
      {"nothing: no blocks", "", 0, 0, {}},
      // Up to 64 MiB a map's sectors not read are listed; past that none are.
      {"64 MiB: listed", "0 + 1\n0x0 0x3FFFE00 +\n0x3FFFE00 0x200 -\n", 0, 64u << 20, {131071}},
      {"a sector more: none listed", "0 + 1\n0x0 0x4000000 +\n0x4000000 0x200 -\n", 0, (64u << 20) + 512, {}},
      // What ddrescue's own reader takes (sscanf "%lli %c %d", "%lli %lli %c").
      {"a leading 0 is octal", "0 + 1\n0 01000 +\n01000 0x200 -\n", 0, 0x400, {1}},
      {"a comment right after the status", "0 +#x\n0 0x400 -#y\n", 0, 0x400, {0, 1}},
      {"a fourth word", "0 + 1 4\n0 0x400 + 7\n", 0, 0x400, {}},
      {"not from 0: what lies before was never tried", "0 + 1\n0x200 0x200 +\n", 0, 0x400, {0}},
      {"a pass of 0", "0 + 0\n0 0x400 +\n", -1, 0, {}},
      {"an empty block past 0", "0 + 1\n0 0x400 +\n0x400 0 -\n", -1, 0, {}},
  };
  for (const Case& c : cases) {
    RescueMap map;
    EXPECT_EQ(ParseRescueMap(c.text, &map), c.result) << c.name;
    if (c.result != 0) continue;
    EXPECT_EQ(map.diskBytes, c.bytes) << c.name;
    EXPECT_EQ(map.unreadable, c.unreadable) << c.name;
  }
  // What it writes, it reads.
  RescueMap map;
  ASSERT_EQ(ParseRescueMap(FormatRescueMap(1720320, {0, 1, 2, 3359}, 512), &map), 0);
  EXPECT_EQ(map.diskBytes, 1720320u);
  EXPECT_EQ(map.unreadable, (std::vector<uint32_t>{0, 1, 2, 3359}));
  EXPECT_EQ(MapPathFor("a/b.img"), "a/b.img.map");
}

}  // namespace
}  // namespace dw
