// End-to-end runs of the Linux diskwright on virtual floppies (image files
// named by DISKWRIGHT_DRIVE_A and DISKWRIGHT_DRIVE_B).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TempDir.h"

namespace {

using dw::test::FileExists;
using dw::test::ReadFileBytes;
using dw::test::TempDir;
using dw::test::WriteFileBytes;

struct RunResult {
  int exitCode = -1;
  std::string errors;  // standard error
};

// Runs the program in `dir` with stdin from /dev/null (so questions are answered No).
RunResult RunProgram(const std::string& dir, std::vector<std::string> args, const std::vector<std::string>& env = {}) {
  std::string errPath = dir + "/stderr.txt";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    int in = open("/dev/null", O_RDONLY);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(err, 2);
    dup2(err, 1);
    unsetenv("DISKWRIGHT_DRIVE_A");
    unsetenv("DISKWRIGHT_DRIVE_B");
    setenv("DISKWRIGHT_DRIVE_A", (dir + "/driveA.img").c_str(), 1);
    setenv("DISKWRIGHT_DRIVE_B", (dir + "/driveB.img").c_str(), 1);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    std::string program = DISKWRIGHT_PROGRAM;
    argv.push_back(program.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::vector<unsigned char> bytes = ReadFileBytes(errPath);
  result.errors.assign(bytes.begin(), bytes.end());
  return result;
}

std::vector<unsigned char> Disk(size_t bytes, unsigned seed) {
  std::vector<unsigned char> disk(bytes);
  for (size_t i = 0; i < bytes; ++i) disk[i] = static_cast<unsigned char>((i * 13 + seed + i / 4096) & 0xFF);
  return disk;
}

TEST(DiskwrightProgram, EveryFormReadsAndWritesBackByteIdentical) {
  struct Case {
    const char* image;
    size_t diskBytes;
    std::vector<std::string> extra;
  } cases[] = {
      {"a.img", 737280, {}},    {"b.img", 1474560, {}},    {"c.img", 1720320, {}}, {"d.IMZ", 737280, {}},
      {"e.imz", 1474560, {}},   {"f.imz", 1720320, {}},    {"g.img", 1474560, {"/c"}},
      {"h.imz", 1474560, {"/b"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string drive = c.extra == std::vector<std::string>{"/b"} ? "driveB.img" : "driveA.img";
    std::vector<unsigned char> disk = Disk(c.diskBytes, static_cast<unsigned>(c.diskBytes / 1000));
    WriteFileBytes(dir / drive, disk);
    std::vector<std::string> readArgs = {"/r", c.image, "/d", "round trip", "/f"};
    readArgs.insert(readArgs.end(), c.extra.begin(), c.extra.end());
    RunResult read = RunProgram(dir.path(), readArgs);
    ASSERT_EQ(read.exitCode, 0) << c.image << read.errors;
    EXPECT_EQ(read.errors.find("Diskwright:"), std::string::npos) << c.image << read.errors;

    WriteFileBytes(dir / drive, std::vector<unsigned char>(c.diskBytes, 0xF6));  // a freshly formatted disk
    std::vector<std::string> writeArgs = {"/w", c.image, "/f"};
    writeArgs.insert(writeArgs.end(), c.extra.begin(), c.extra.end());
    RunResult write = RunProgram(dir.path(), writeArgs);
    ASSERT_EQ(write.exitCode, 0) << c.image << write.errors;
    EXPECT_TRUE(ReadFileBytes(dir / drive) == disk) << c.image << write.errors;
  }
}

// The diskhatch stub appended to the program at build time (empty when the
// build had no Windows cross compiler).
std::vector<unsigned char> Stub() {
#ifdef DISKHATCH_STUB
  return ReadFileBytes(DISKHATCH_STUB);
#else
  return {};
#endif
}

TEST(DiskwrightProgram, ProgramFileEndsWithTheStubAndHoldsNoStreamMarker) {
  // The stub scan must find the stub's first byte, and the stream scan must
  // not stop at our own constants.
  std::vector<unsigned char> program = ReadFileBytes(DISKWRIGHT_PROGRAM);
  const std::vector<unsigned char> stub = Stub();
  ASSERT_GT(program.size(), 1024u + stub.size());
  const std::string bytes(program.begin(), program.end());
  const size_t stubStart = stub.empty() ? std::string::npos : program.size() - stub.size();
  EXPECT_EQ(bytes.find(std::string("MZ\x90\0\3\0\0", 7), 1024), stubStart);
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), program.end() - static_cast<long>(stub.size())));
  EXPECT_EQ(bytes.find("BZh91AY"), std::string::npos);
}

TEST(DiskwrightProgram, SelfExtractingImagesAreMadeAndWritten) {
  const std::vector<unsigned char> stub = Stub();
  if (stub.empty()) GTEST_SKIP() << "built without the diskhatch stub";
  for (size_t size : {737280u, 1474560u, 1720320u}) {
    TempDir dir;
    std::vector<unsigned char> disk = Disk(size, 1);
    WriteFileBytes(dir / "driveA.img", disk);
    RunResult read = RunProgram(dir.path(), {"/r", "self.exe", "/d", "x", "/f"});
    ASSERT_EQ(read.exitCode, 0) << read.errors;
    std::vector<unsigned char> bytes = ReadFileBytes(dir / "self.exe");
    ASSERT_GT(bytes.size(), stub.size() + 1024u);
    EXPECT_TRUE(std::equal(stub.begin(), stub.end(), bytes.begin())) << size;
    EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(stub.size()), bytes.begin() + static_cast<long>(stub.size()) + 7),
              "BZh91AY");

    // A Linux user has no Windows to run it on: /w writes the image inside.
    WriteFileBytes(dir / "driveA.img", std::vector<unsigned char>(size, 0xF6));
    RunResult write = RunProgram(dir.path(), {"/w", "self.exe", "/f"});
    ASSERT_EQ(write.exitCode, 0) << write.errors;
    EXPECT_TRUE(ReadFileBytes(dir / "driveA.img") == disk) << size << write.errors;
  }
}

TEST(DiskwrightProgram, ExeWithoutImageOrWithADamagedOneIsRefusedAndTheDiskKept) {
  TempDir dir;
  const std::vector<unsigned char> blank(1474560, 0xF6);
  WriteFileBytes(dir / "driveA.img", blank);
  std::vector<unsigned char> program = Stub();
  program.resize(program.size() + 40000, 'x');  // a program, but no image behind it
  WriteFileBytes(dir / "plain.exe", program);
  RunResult write = RunProgram(dir.path(), {"/w", "plain.exe", "/f"});
  EXPECT_NE(write.errors.find("Diskwright: stop: This EXE file does not contain any image file"), std::string::npos)
      << write.errors;
  EXPECT_TRUE(ReadFileBytes(dir / "driveA.img") == blank);

  // A self-extracting image whose stream ends half way: refused as a whole.
  const std::vector<unsigned char> stub = Stub();
  if (stub.empty()) return;
  WriteFileBytes(dir / "driveA.img", Disk(1474560, 2));
  ASSERT_EQ(RunProgram(dir.path(), {"/r", "self.exe", "/f"}).exitCode, 0);
  std::vector<unsigned char> image = ReadFileBytes(dir / "self.exe");
  const size_t streamBytes = image.size() - stub.size() - 1024;
  image.erase(image.begin() + static_cast<long>(stub.size() + streamBytes / 2), image.end() - 1024);
  WriteFileBytes(dir / "damaged.exe", image);
  WriteFileBytes(dir / "driveA.img", blank);
  write = RunProgram(dir.path(), {"/w", "damaged.exe", "/f"});
  EXPECT_NE(write.errors.find("The image file is damaged or incomplete."), std::string::npos) << write.errors;
  EXPECT_TRUE(ReadFileBytes(dir / "driveA.img") == blank);
}

TEST(DiskwrightProgram, ExitCodesAndMessagesOfTheCommandLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string message;   // expected on stderr ("" = no message line)
    const char* created;   // a file the run must create, or nullptr
    const char* absent;    // a file the run must not create, or nullptr
  } cases[] = {
      {"no arguments", {}, 255, "Commandline Help", nullptr, nullptr},
      {"file of another kind", {"a.txt"}, 255, "Diskwright: stop: Only files with extensions IMG and IMZ can be read by Diskwright", nullptr, nullptr},
      {"write another kind", {"/w", "a.txt"}, 255, "Diskwright: stop: Only files with extensions IMG and IMZ can be read by Diskwright", nullptr, nullptr},
      {"read into another kind", {"/r", "a.txt"}, 255, "Diskwright: stop: Only files with extensions IMG, IMZ and EXE can be created with Diskwright", nullptr, "a.txt"},
      {"switches in any case", {"/R", "a.imz", "/D", "text"}, 0, "", "a.imz", nullptr},
      {"sound alone", {"/s"}, 255, "Commandline Help", nullptr, nullptr},
      {"write alone", {"/w"}, 255, "Commandline Help", nullptr, nullptr},
      {"junk before the job", {"x", "/w", "a.img"}, 255, "Commandline Help", nullptr, nullptr},
      {"first job wins", {"/w", "disk.img", "/r", "b.img", "/f"}, 0, "", nullptr, "b.img"},
      {"description swallowing a switch", {"/d", "/w", "/r", "a.img"}, 255, "Diskwright: stop: Only files with extensions IMG and IMZ can be read by Diskwright", nullptr, "a.img"},
      {"image that cannot be opened", {"/w", "missing.img"}, 255, "Diskwright: stop: Unable to open missing.img", nullptr, nullptr},
      {"output on the floppy", {"/r", "a:\\x.img"}, 0, "Cannot save image file to the floppy we are about to read from", nullptr, nullptr},
      {"image on the floppy", {"/w", "B:disk.img", "/f"}, 255, "Unable to open B:disk.img", nullptr, nullptr},
      {"emergency with .imz", {"/r", "x.imz", "/e"}, 0, "Diskwright: stop: You can only save image file as IMG when emergency read mode is active", nullptr, "x.imz"},
      {"emergency with .img", {"/r", "x.img", "/e"}, 0, "", "x.img", nullptr},
      {"compatible asks, no terminal answers No", {"/r", "x.img", "/c"}, 0, "Compatible IMG mode is active", nullptr, "x.img"},
      {"write asks, no terminal answers No", {"/w", "disk.img"}, 0, "This will overwrite the content", nullptr, nullptr},
      {"existing file is not replaced unasked", {"/r", "disk.img", "/f"}, 0, "disk.img already exists.\nDo you want to replace it? [y/N] no", nullptr, nullptr},
      {"empty drive B", {"/r", "x.img", "/b"}, 0, "Diskwright: stop: Unable to open B:", nullptr, "x.img"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<unsigned char> disk = Disk(1474560, 7);
    WriteFileBytes(dir / "driveA.img", disk);
    std::vector<unsigned char> image = Disk(1474560, 9);
    WriteFileBytes(dir / "disk.img", image);
    RunResult run = RunProgram(dir.path(), c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.errors;
    if (c.message.empty()) {
      EXPECT_EQ(run.errors.find("Diskwright:"), std::string::npos) << c.name << "\n" << run.errors;
    } else {
      EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.name << "\n" << run.errors;
    }
    if (c.created) {
      EXPECT_TRUE(FileExists(dir / c.created)) << c.name;
    }
    if (c.absent) {
      EXPECT_FALSE(FileExists(dir / c.absent)) << c.name;
    }
    // Only the runs that say so touch the disk, and none of these writes it.
    EXPECT_TRUE(ReadFileBytes(dir / "disk.img") == image) << c.name;
    if (std::string(c.name) != "first job wins") {
      EXPECT_TRUE(ReadFileBytes(dir / "driveA.img") == disk) << c.name;
    }
  }
}

TEST(DiskwrightProgram, RefusedDisksStayUnchanged) {
  struct Case {
    const char* name;
    size_t diskBytes;
    mode_t mode;
    size_t imageBytes;
    int imageSectors;
    std::string message;
  } cases[] = {
      {"write-protected disk", 1474560, 0444, 1474560, 18, "Diskwright: stop: The floppy disk is write protected\n"},
      {"1440 kB image on a 720 kB disk", 737280, 0644, 1474560, 18,
       "Diskwright: stop: The floppy disk doesn't match the image file.\nYou need a high density (HD) floppy disk."},
      {"unsupported disk size", 1228800, 0644, 1474560, 18, "Diskwright: stop: Unable to determine floppy disk type"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<unsigned char> disk = Disk(c.diskBytes, 3);
    WriteFileBytes(dir / "driveA.img", disk);
    chmod((dir / "driveA.img").c_str(), c.mode);
    // An image with its trailer, made by reading a disk of its kind.
    WriteFileBytes(dir / "src.img", Disk(c.imageBytes, 5));
    RunResult made = RunProgram(dir.path(), {"/r", "x.img", "/f"}, {"DISKWRIGHT_DRIVE_A=" + (dir / "src.img")});
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    RunResult run = RunProgram(dir.path(), {"/w", "x.img", "/f"});
    EXPECT_EQ(run.exitCode, 0) << c.name;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.name << "\n" << run.errors;
    EXPECT_TRUE(ReadFileBytes(dir / "driveA.img") == disk) << c.name;
  }
}

TEST(DiskwrightProgram, ReadOnlyOutputIsRefusedWithoutTheReplaceQuestion) {
  TempDir dir;
  WriteFileBytes(dir / "driveA.img", Disk(1474560, 1));
  WriteFileBytes(dir / "old.imz", "old", 3);
  chmod((dir / "old.imz").c_str(), 0444);
  RunResult run = RunProgram(dir.path(), {"/r", "old.imz", "/f"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.errors.find("Diskwright: stop: old.imz is read only"), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("replace"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(dir / "old.imz").size(), 3u);
}

TEST(DiskwrightProgram, OpeningAnImageShowsItsDescription) {
  TempDir dir;
  WriteFileBytes(dir / "driveA.img", Disk(737280, 1));
  ASSERT_EQ(RunProgram(dir.path(), {"/r", "d.imz", "/d", "Tax records 1994", "/f"}).exitCode, 0);
  RunResult run = RunProgram(dir.path(), {"d.imz"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.errors.find("d.imz: Tax records 1994"), std::string::npos) << run.errors;
}

}  // namespace
