// SPDX-License-Identifier: MIT
// The fixity files of a batch's folder, byte for byte, and as sha256sum -c
// and md5sum -c read them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "BagItWriter.h"
#include "RecordingSink.h"
#include "TempDir.h"

namespace dw {
namespace {

using test::RecordingSink;
using test::TempDir;

// Tests CBagItWriter on small files in a temporary folder, comparing the manifests and tag files
// it leaves there with exact text. A run calls SetPayload with the payload paths and then Write;
// LoadManifests comes before both when a new writer is to reuse the checksums of an earlier one.
// The results are also handed to the real sha256sum and md5sum, so the format is judged by the
// tools that will read it as well as by the expected strings.
std::string Text(const std::string& path) {
  const std::vector<unsigned char> bytes = test::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The cd comes first because the paths inside a manifest are relative to the folder. The result is
// 0 only if the cd succeeds and the tool accepts the manifest; --strict makes a malformed line
// count as a failure too, not just a wrong checksum.
int CheckWith(const std::string& tool, const std::string& folder, const std::string& manifest) {
  return std::system((tool + " -c --strict --quiet " + manifest + " >/dev/null 2>&1").insert(0, "cd '" + folder + "' && ").c_str());
}

// The disk counts add up: 4 listed = 1 done + 1 with losses + 1 skipped + 1 not read. The failed
// count is left at its default, which the text test expects to be printed as 0.
BagInfo Info() {
  BagInfo info;
  info.baggingDate = "2026-12-30";
  info.sessionStarted = "2026-12-30T09:00:00Z";
  info.sessionUpdated = "2026-12-30T09:05:00Z";
  info.software = "diskwright 1.5.2";
  info.listed = 4;
  info.done = 1;
  info.withLosses = 1;
  info.skipped = 1;
  info.notRead = 1;
  return info;
}

TEST(BagItWriterTest, Texts) {
  EXPECT_EQ(CBagItWriter::BagItText(), "BagIt-Version: 1.0\nTag-File-Character-Encoding: UTF-8\n");
  // Payload-Oxum joins the two numbers passed here as bytes.files, so 2951168 and 3 give
  // 2951168.3.
  EXPECT_EQ(CBagItWriter::BagInfoText(Info(), 2951168, 3),
            "Bag-Software-Agent: diskwright 1.5.2\n"
            "Bagging-Date: 2026-12-30\n"
            "Payload-Oxum: 2951168.3\n"
            "Diskwright-Session-Started: 2026-12-30T09:00:00Z\n"
            "Diskwright-Session-Updated: 2026-12-30T09:05:00Z\n"
            "Diskwright-Disks-Listed: 4\n"
            "Diskwright-Disks-Done: 1\n"
            "Diskwright-Disks-With-Losses: 1\n"
            "Diskwright-Disks-Skipped: 1\n"
            "Diskwright-Disks-Failed: 0\n"
            "Diskwright-Disks-Not-Read: 1\n");
}

TEST(BagItWriterTest, FixityOfAFile) {
  TempDir dir;
  test::WriteFileBytes(dir / "abc", "abc", 3);
  FileFixity fixity;
  ASSERT_EQ(CBagItWriter::FixityOf(dir / "abc", &fixity), 0);
  EXPECT_EQ(fixity.sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(fixity.md5, "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(fixity.size, 3u);
  // A file that can't be opened is reported through the return value, -1 in place of 0.
  EXPECT_EQ(CBagItWriter::FixityOf(dir / "missing", &fixity), -1);
}

TEST(BagItWriterTest, APlainFolderHasOneManifest) {
  TempDir dir;
  test::WriteFileBytes(dir / "D2.img", "abc", 3);
  test::WriteFileBytes(dir / "D1.img", "", 0);
  CBagItWriter writer(dir.path(), false);
  RecordingSink sink;
  // The paths go in as D2, D1 and must come out as D1, D2: the manifest is sorted by path, not
  // kept in call order. D1.img has a length of zero and still gets its line.
  ASSERT_EQ(writer.SetPayload({"D2.img", "D1.img"}, {}, sink), 0);
  ASSERT_EQ(writer.Write(Info(), sink), 0);
  EXPECT_EQ(Text(dir / "manifest-sha256.txt"),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855  D1.img\n"
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  D2.img\n");
  // The false given to the constructor asks for a plain folder, which gets neither the bag
  // declaration nor an MD5 manifest.
  EXPECT_FALSE(test::FileExists(dir / "bagit.txt"));
  EXPECT_FALSE(test::FileExists(dir / "manifest-md5.txt"));
  EXPECT_EQ(CheckWith("sha256sum", dir.path(), "manifest-sha256.txt"), 0);
}

TEST(BagItWriterTest, ABagAndWhatItReadsAgain) {
  TempDir dir;
  std::system(("mkdir '" + dir.path() + "/data'").c_str());
  test::WriteFileBytes(dir / "data/D1.img", "abc", 3);
  // This file lies outside data/, so it belongs in the tag manifests and must not count as
  // payload: the Payload-Oxum below stays 3.1, three bytes in one file.
  test::WriteFileBytes(dir / "session.jsonl", "{}\n", 3);
  RecordingSink sink;
  {
    // The block ends this writer's life before the second one starts, so the second can know the
    // checksums only from the files on disk.
    CBagItWriter writer(dir.path(), true);
    EXPECT_EQ(writer.PayloadPath("D1.img"), "data/D1.img");
    ASSERT_EQ(writer.SetPayload({"data/D1.img"}, {}, sink), 0);
    ASSERT_EQ(writer.Write(Info(), sink), 0);
  }
  EXPECT_EQ(Text(dir / "manifest-md5.txt"), "900150983cd24fb0d6963f7d28e17f72  data/D1.img\n");
  EXPECT_EQ(Text(dir / "bagit.txt"), CBagItWriter::BagItText());
  const std::string info = Text(dir / "bag-info.txt");
  EXPECT_NE(info.find("Payload-Oxum: 3.1\n"), std::string::npos);
  const std::string tags = Text(dir / "tagmanifest-sha256.txt");
  // The two leading spaces and the newline pin the whole name column. Without the spaces, a search
  // for manifest-md5.txt could also be met by a longer name ending the same way.
  for (const char* name : {"  bag-info.txt\n", "  bagit.txt\n", "  manifest-md5.txt\n", "  manifest-sha256.txt\n",
                           "  session.jsonl\n"})
    EXPECT_NE(tags.find(name), std::string::npos) << name;
  for (const char* tool : {"sha256sum", "md5sum"}) {
    EXPECT_EQ(CheckWith(tool, dir.path(), std::string("manifest-") + (tool[0] == 's' ? "sha256" : "md5") + ".txt"), 0);
    EXPECT_EQ(CheckWith(tool, dir.path(), std::string("tagmanifest-") + (tool[0] == 's' ? "sha256" : "md5") + ".txt"), 0);
  }

  // A second writer takes an unchanged file's checksums from the manifests
  // (a file changed behind them keeps its old line, which sha256sum -c then
  // refuses); a file named as changed is read again.
  test::WriteFileBytes(dir / "data/D1.img", "abd", 3);
  CBagItWriter again(dir.path(), true);
  // Must run before SetPayload, which otherwise has no earlier checksums to take over.
  again.LoadManifests();
  ASSERT_EQ(again.SetPayload({"data/D1.img"}, {}, sink), 0);
  ASSERT_EQ(again.Write(Info(), sink), 0);
  EXPECT_EQ(Text(dir / "manifest-md5.txt"), "900150983cd24fb0d6963f7d28e17f72  data/D1.img\n");
  EXPECT_NE(CheckWith("sha256sum", dir.path(), "manifest-sha256.txt"), 0);
  // The second list names the changed paths. "abc" and "abd" are both three bytes long, so the
  // size gives no hint of the change; naming the path is what gets the file read again.
  ASSERT_EQ(again.SetPayload({"data/D1.img"}, {"data/D1.img"}, sink), 0);
  ASSERT_EQ(again.Write(Info(), sink), 0);
  EXPECT_EQ(CheckWith("sha256sum", dir.path(), "manifest-sha256.txt"), 0);
  EXPECT_EQ(CheckWith("md5sum", dir.path(), "manifest-md5.txt"), 0);
  EXPECT_TRUE(sink.shown.empty());
}

}  // namespace
}  // namespace dw
