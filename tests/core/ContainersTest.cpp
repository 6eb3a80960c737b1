// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Bzip2Files.h"
#include "Containers.h"
#include "DescriptionTrailer.h"
#include "Messages.h"
#include "Platform.h"
#include "RecordingSink.h"
#include "TempDir.h"
#include "TrailerOf.h"

namespace dw {
namespace {

// Builds small image and program files in a temporary folder, runs the container functions over
// them and compares the resulting bytes, return codes and messages. The two seven-byte patterns
// here serve both to plant test data and to state what a copied or written file must hold.
// Messages arrive in a recording sink, so a run without trouble must leave that sink empty. The
// registered linked stub is state outside any one test, so the test that sets it also clears it.
const Pattern7 kMarker = StreamMarker();
const Pattern7 kSignature = StubSignature();

using test::ReadFileBytes;
using test::RecordingSink;
using test::TempDir;
using test::WriteFileBytes;

// The i / 512 term keeps neighbouring sectors apart: 131 * 512 is a multiple of 256, so without it
// each 512-byte sector would hold the same bytes. With it sector 0 starts with 0 and sector 1 with
// 1, and a lost or swapped sector shows up in a comparison.
std::vector<unsigned char> SectorArea(size_t bytes) {
  std::vector<unsigned char> area(bytes);
  for (size_t i = 0; i < bytes; ++i) area[i] = static_cast<unsigned char>((i * 131 + i / 512) & 0xFF);
  return area;
}

TEST(Containers, ImzRoundTripGivesExactlyTheSectorArea) {
  TempDir dir;
  const std::string path = dir / "disk.imz";
  std::vector<unsigned char> area = SectorArea(1474560);
  ASSERT_TRUE(test::WriteCompressedImage(path, area));
  ASSERT_EQ(AppendDescriptionTrailer(path, "compressed", 18), 0);

  std::vector<unsigned char> bytes = ReadFileBytes(path);
  // The trailer alone takes 1024 bytes, so a larger file must hold stream data too. This also
  // covers the seven bytes read next.
  ASSERT_GT(bytes.size(), 1024u);
  // "BZh9" is the bzip2 header for 900k blocks and "1AY" starts the first block's magic, so the
  // stream begins at byte 0 with nothing before it.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 7), "BZh91AY");

  // The trailer already follows the stream here, so equality also shows that none of its 1024
  // bytes are decoded as image data.
  EXPECT_EQ(test::DecompressImage(path), area);

  test::TrailerContent trailer = test::TrailerOf(path);
  EXPECT_EQ(trailer.result, 0);
  EXPECT_EQ(trailer.description, "compressed");
  EXPECT_EQ(trailer.sectorsPerTrack, 18);
}

TEST(Containers, StreamStartWithinTheFirst512k) {
  struct Case {
    const char* name;
    // The limit applies to the marker's first byte: at kStreamScanLimit - 1 it is found although
    // its other six bytes lie past the limit.
    long markerAt;  // -1: no marker
    long fileSize;
    int result;
  } cases[] = {
      {"directly at the start", 0, 4096, 0},
      {"behind a stub", 81920, 200000, 0},
      {"behind a broken partial match", 1000, 8192, 0},
      {"last place inside the limit", kStreamScanLimit - 1, kStreamScanLimit + 64, 0},
      {"beyond 512 KB", kStreamScanLimit + 16, kStreamScanLimit + 4096, -2},
      {"no marker", -1, 100000, -2},
      {"empty file", -1, 0, -2},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // The filler 0x5A is 'Z', the second byte of the marker but not the first, so filler alone
    // can't begin a match.
    std::vector<unsigned char> bytes(static_cast<size_t>(c.fileSize), 0x5A);
    // Five marker bytes go to markerAt - 6, which leaves one filler byte before the real marker.
    // For 1000 they fill 994 to 998 and 999 stays 0x5A. The condition keeps the copy from starting
    // before the file does.
    if (c.markerAt > 7) {
      // A partial marker just before the real one must not hide it.
      std::copy(kMarker.begin(), kMarker.begin() + 5, bytes.begin() + (c.markerAt - 6));
    }
    if (c.markerAt >= 0) std::copy(kMarker.begin(), kMarker.end(), bytes.begin() + c.markerAt);
    const std::string path = dir / "x.exe";
    WriteFileBytes(path, bytes);
    FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    RecordingSink sink;
    EXPECT_EQ(FindStreamStart(in, sink), c.result) << c.name;
    if (c.result == 0) {
      // Success leaves the file positioned on the marker's first byte, so decoding can start from
      // there without another seek.
      EXPECT_EQ(std::ftell(in), c.markerAt) << c.name;
      EXPECT_TRUE(sink.shown.empty()) << c.name;
    } else {
      EXPECT_EQ(sink.Ids(), std::vector<int>{IDS_NO_IMAGE_IN_EXE}) << c.name;
      EXPECT_EQ(sink.shown[0].text, "This EXE file does not contain any image file");
    }
    std::fclose(in);
  }
}

// The stub of `programPath` copied into a new file at `outputPath`, as the read job does it.
int CopyStubInto(const std::string& programPath, const std::string& outputPath, RecordingSink& sink) {
  // A null program means the message has been shown already. The helper then returns its own -3
  // before the output file is created.
  FILE* program = OpenStubSource(programPath, sink);
  if (!program) return -3;
  FILE* out = std::fopen(outputPath.c_str(), "wb");
  int result = CopyStub(program, out);
  std::fclose(program);
  // The marker stands in for the compressed stream that follows a stub, so the expected files
  // below are stub bytes plus these seven. A failed copy gets none.
  if (result == STUB_COPIED) std::fputs("BZh91AY", out);
  std::fclose(out);
  return result;
}

TEST(Containers, StubCopyTakesTheProgramsTailFromItsSignature) {
  TempDir dir;
  // A program image: its own header (the signature before offset 1024 is not
  // looked at), code, then the stub of 64 bytes + 3 stray bytes at its end.
  std::vector<unsigned char> program(6000, 0x90);
  std::copy(kSignature.begin(), kSignature.end(), program.begin());
  // Four signature bytes followed by 0x90 lie past offset 1024, so the search does look at them
  // and must go on to the full signature at 6000.
  std::copy(kSignature.begin(), kSignature.begin() + 4, program.begin() + 3000);  // a broken partial match
  std::vector<unsigned char> stub(64);
  for (size_t i = 0; i < stub.size(); ++i) stub[i] = static_cast<unsigned char>(i);
  std::copy(kSignature.begin(), kSignature.end(), stub.begin());
  program.insert(program.end(), stub.begin(), stub.end());
  // From the signature to the end there are now 64 + 3 = 67 bytes. The copy moves whole 4-byte
  // items, so 64 arrive and these three are dropped.
  program.insert(program.end(), {1, 2, 3});
  const std::string programPath = dir / "diskwright";
  WriteFileBytes(programPath, program);

  RecordingSink sink;
  ASSERT_EQ(CopyStubInto(programPath, dir / "new.exe", sink), STUB_COPIED);
  std::vector<unsigned char> expected = stub;
  expected.insert(expected.end(), kMarker.begin(), kMarker.end());
  EXPECT_EQ(ReadFileBytes(dir / "new.exe"), expected);

  // Without a signature past offset 1024 nothing is copied.
  WriteFileBytes(programPath, std::vector<unsigned char>(program.begin(), program.begin() + 6000));
  ASSERT_EQ(CopyStubInto(programPath, dir / "bare.exe", sink), STUB_COPIED);
  EXPECT_EQ(ReadFileBytes(dir / "bare.exe"), std::vector<unsigned char>(kMarker.begin(), kMarker.end()));
  EXPECT_TRUE(sink.shown.empty());
}

TEST(Containers, TheRunningProgramsLinkedStubIsCopiedFromMemory) {
  // The test program's own file holds no stub; a stub registered as linked
  // in comes from memory for the program's own path, whatever its file holds.
  TempDir dir;
  // 4000 is a multiple of 4, so the whole stub is expected back with nothing cut from its end.
  std::vector<unsigned char> stub(4000);
  for (size_t i = 0; i < stub.size(); ++i) stub[i] = static_cast<unsigned char>(i * 7 + 1);
  std::copy(kSignature.begin(), kSignature.end(), stub.begin());
  SetLinkedStub({stub.data(), stub.size()});
  RecordingSink sink;
  const int own = CopyStubInto(OwnProgramPath(), dir / "own.exe", sink);
  // Any other path is still a program file to take the stub from.
  std::vector<unsigned char> other(2000, 0x90);
  other.insert(other.end(), kSignature.begin(), kSignature.end());
  // Seven signature bytes and five nines make 12, which is three whole items, so all of them are
  // copied.
  other.insert(other.end(), {9, 9, 9, 9, 9});
  WriteFileBytes(dir / "other", other);
  const int fromFile = CopyStubInto(dir / "other", dir / "other.exe", sink);
  // Clear the registration before the first ASSERT. A failing ASSERT leaves the test at once, and
  // later tests would otherwise run with this stub still registered.
  SetLinkedStub({});
  ASSERT_EQ(own, STUB_COPIED);
  ASSERT_EQ(fromFile, STUB_COPIED);
  std::vector<unsigned char> expected = stub;
  expected.insert(expected.end(), kMarker.begin(), kMarker.end());
  EXPECT_EQ(ReadFileBytes(dir / "own.exe"), expected);
  expected.assign(kSignature.begin(), kSignature.end());
  expected.insert(expected.end(), {9, 9, 9, 9, 9});
  expected.resize(12);  // whole 4-byte items only
  expected.insert(expected.end(), kMarker.begin(), kMarker.end());
  EXPECT_EQ(ReadFileBytes(dir / "other.exe"), expected);
  EXPECT_TRUE(sink.shown.empty());
}

TEST(Containers, UnreadableFilesEndScansAndCopiesWithTheirMessage) {
  // A folder opens for reading, but every read of it fails: each scan must
  // end on the error (not run on forever) and say so, and a copy must not
  // take the error for the end of its source.
  TempDir dir;
  const std::string folder = dir / "folder";
  std::filesystem::create_directory(folder);
  RecordingSink sink;
  EXPECT_EQ(CopyStubInto(dir / "missing", dir / "a.exe", sink), -3);
  // The helper returns -3 only for a null source, so the folder is already refused by
  // OpenStubSource and CopyStub is not reached.
  EXPECT_EQ(CopyStubInto(folder, dir / "b.exe", sink), -3);
  ASSERT_EQ(sink.shown.size(), 2u);
  EXPECT_EQ(sink.shown[0].id, IDS_STUB_SOURCE_FAILED);
  EXPECT_EQ(sink.shown[0].text, "Unable to open " + (dir / "missing") +
                                    ".\nConflicting anti-virus software could be causing this problem.");
  EXPECT_EQ(sink.shown[1].text, "Unable to open " + folder +
                                    ".\nConflicting anti-virus software could be causing this problem.");

  // Opening the folder directly goes around OpenStubSource, so the read errors inside CopyStub and
  // FindStreamStart can be reached.
  FILE* in = std::fopen(folder.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  FILE* out = std::fopen((dir / "c.exe").c_str(), "wb");
  EXPECT_EQ(CopyStub(in, out), STUB_READ_FAILED);
  std::fclose(out);
  // Besides going back to the start, rewind clears the stream's error flag, which the failed read
  // has set.
  std::rewind(in);
  sink.shown.clear();
  // A read error gives -1, distinct from the -2 for a file that was read but holds no marker.
  EXPECT_EQ(FindStreamStart(in, sink), -1);
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].id, IDS_READ_IMAGE_FAILED);
  EXPECT_EQ(sink.shown[0].text, "Failed to read image file");
  std::fclose(in);
}

TEST(Containers, ConcatenatedStreamsDecodeInTurnAndTheTrailerIsLeftAlone) {
  TempDir dir;
  const std::string path = dir / "two.imz";
  // 300000 + 437280 = 737280 bytes, a 720 kB disk. The seam falls inside a sector, as 300000 is
  // not a multiple of 512.
  std::vector<unsigned char> first = SectorArea(300000), second = SectorArea(437280);
  // Both areas come from the same formula and would start alike. Byte 0 changes from 0 to 0xFF,
  // which marks where the second stream begins.
  second[0] ^= 0xFF;
  ASSERT_TRUE(test::WriteCompressedImage(path, first));
  std::vector<unsigned char> bytes = ReadFileBytes(path);
  ASSERT_TRUE(test::WriteCompressedImage(dir / "b", second));
  std::vector<unsigned char> tail = ReadFileBytes(dir / "b");
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  WriteFileBytes(path, bytes);
  ASSERT_EQ(AppendDescriptionTrailer(path, "two", 9), 0);

  FILE* in = std::fopen(path.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::vector<unsigned char> all;
  {
    // The inner block destroys the reader before the file is rewound and used again.
    CCompressedReader reader;
    ASSERT_EQ(reader.Open(in), 0);
    unsigned char chunk[10240];
    long got;
    while ((got = reader.Read(chunk, sizeof chunk)) > 0) all.insert(all.end(), chunk, chunk + got);
    // The loop ends on zero as well as on a negative error, so this tells a proper end from a
    // failure at the trailer.
    EXPECT_EQ(got, 0);
  }
  std::vector<unsigned char> expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_TRUE(all == expected);
  std::rewind(in);
  std::vector<unsigned char> area;
  EXPECT_EQ(DecodeImage(in, 737280, &area), IMAGE_OK);
  EXPECT_TRUE(area == expected);
  std::rewind(in);
  // The size argument is an upper limit: 737280 just fits, one byte less is refused, and the
  // larger 1474560 below is accepted with the area keeping its real size.
  EXPECT_EQ(DecodeImage(in, 737279, &area), IMAGE_WRONG_SIZE);
  std::rewind(in);
  EXPECT_EQ(DecodeImage(in, 1474560, &area), IMAGE_OK);
  EXPECT_EQ(area.size(), 737280u);
  std::fclose(in);
}

}  // namespace
}  // namespace dw
