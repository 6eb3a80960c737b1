#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Bzip2Files.h"
#include "Containers.h"
#include "DescriptionTrailer.h"
#include "Messages.h"
#include "RecordingSink.h"
#include "TempDir.h"
#include "TrailerOf.h"

namespace dw {
namespace {

const Pattern7 kMarker = StreamMarker();
const Pattern7 kSignature = StubSignature();

using test::ReadFileBytes;
using test::RecordingSink;
using test::TempDir;
using test::WriteFileBytes;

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
  ASSERT_GT(bytes.size(), 1024u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 7), "BZh91AY");

  EXPECT_EQ(test::DecompressImage(path), area);

  test::TrailerContent trailer = test::TrailerOf(path);
  EXPECT_EQ(trailer.result, 0);
  EXPECT_EQ(trailer.description, "compressed");
  EXPECT_EQ(trailer.sectorsPerTrack, 18);
}

TEST(Containers, StreamStartWithinTheFirst512k) {
  struct Case {
    const char* name;
    long markerAt;  // -1: no marker
    long fileSize;
    int result;
  } cases[] = {
      {"directly at the start", 0, 4096, 0},
      {"behind a stub", 81920, 200000, 0},
      {"behind a broken partial match", 1000, 8192, 0},
      {"last place inside the limit", kStreamScanLimit - 1, kStreamScanLimit + 64, 0},
      {"beyond 512 KB", kStreamScanLimit + 16, kStreamScanLimit + 4096, -1},
      {"no marker", -1, 100000, -1},
      {"empty file", -1, 0, -1},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes(static_cast<size_t>(c.fileSize), 0x5A);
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
      EXPECT_EQ(std::ftell(in), c.markerAt) << c.name;
      EXPECT_TRUE(sink.shown.empty()) << c.name;
    } else {
      EXPECT_EQ(sink.Ids(), std::vector<int>{IDS_NO_IMAGE_IN_EXE}) << c.name;
      EXPECT_EQ(sink.shown[0].text, "This EXE file does not contain any image file");
    }
    std::fclose(in);
  }
}

TEST(Containers, StubCopyTakesTheProgramsTailFromItsSignature) {
  TempDir dir;
  // A program image: its own header (the signature before offset 1024 is not
  // looked at), code, then the stub of 64 bytes + 3 stray bytes at its end.
  std::vector<unsigned char> program(6000, 0x90);
  std::copy(kSignature.begin(), kSignature.end(), program.begin());
  std::copy(kSignature.begin(), kSignature.begin() + 4, program.begin() + 3000);  // a broken partial match
  std::vector<unsigned char> stub(64);
  for (size_t i = 0; i < stub.size(); ++i) stub[i] = static_cast<unsigned char>(i);
  std::copy(kSignature.begin(), kSignature.end(), stub.begin());
  program.insert(program.end(), stub.begin(), stub.end());
  program.insert(program.end(), {1, 2, 3});
  const std::string programPath = dir / "diskwright";
  WriteFileBytes(programPath, program);

  RecordingSink sink;
  FILE* out = nullptr;
  ASSERT_EQ(OpenStubCopy(programPath, dir / "new.exe", &out, sink), 0);
  std::fputs("BZh91AY", out);
  std::fclose(out);
  std::vector<unsigned char> expected = stub;
  expected.insert(expected.end(), kMarker.begin(), kMarker.end());
  EXPECT_EQ(ReadFileBytes(dir / "new.exe"), expected);

  // Without a signature past offset 1024 nothing is copied.
  WriteFileBytes(programPath, std::vector<unsigned char>(program.begin(), program.begin() + 6000));
  ASSERT_EQ(OpenStubCopy(programPath, dir / "bare.exe", &out, sink), 0);
  std::fclose(out);
  EXPECT_TRUE(ReadFileBytes(dir / "bare.exe").empty());
  EXPECT_TRUE(sink.shown.empty());
}

TEST(Containers, StubCopyFailuresNameTheirFile) {
  TempDir dir;
  RecordingSink sink;
  FILE* out = nullptr;
  EXPECT_EQ(OpenStubCopy(dir / "missing", dir / "new.exe", &out, sink), -1);
  EXPECT_FALSE(test::FileExists(dir / "new.exe"));
  WriteFileBytes(dir / "prog", std::vector<unsigned char>(2048, 0));
  EXPECT_EQ(OpenStubCopy(dir / "prog", dir / "no/such/dir.exe", &out, sink), -1);
  ASSERT_EQ(sink.shown.size(), 2u);
  EXPECT_EQ(sink.shown[0].id, IDS_STUB_SOURCE_FAILED);
  EXPECT_EQ(sink.shown[0].text, "Unable to open " + (dir / "missing") +
                                    ".\nConflicting anti-virus software could be causing this problem.");
  EXPECT_EQ(sink.shown[1].id, IDS_CREATE_FAILED);
  EXPECT_EQ(sink.shown[1].text, "Unable to create " + (dir / "no/such/dir.exe"));
}

}  // namespace
}  // namespace dw
