// SPDX-License-Identifier: MIT
// End-to-end runs of the Linux diskwright on virtual floppies (image files
// named by DISKWRIGHT_DRIVE_A and DISKWRIGHT_DRIVE_B).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Sha256sum.h"
#include "TempDir.h"

namespace {

using dw::test::FileExists;
using dw::test::Sha256sum;
using dw::test::ReadFileBytes;
using dw::test::TempDir;
using dw::test::WriteFileBytes;

// Runs the real program in a child process inside a temporary folder and judges it by its exit
// code, its messages and the bytes it leaves behind. The drives are plain image files named
// through the environment, so a test fills one, runs a job and compares the file afterwards.
// RunProgram serves jobs that need no answers; StartAskingOnATerminal, WaitForOutput and
// WaitForExit together serve those that must stop at a question, and both ways start the program
// through ExecProgram. Disk makes the recognisable contents, and the stub tests compare against
// the file Stub returns.
struct RunResult {
  // WaitForExit also gives -1 when a signal ended the program, so -1 never equals a code the
  // program chose itself.
  int exitCode = -1;
  // Standard output lands here too, since RunProgram points both streams at one file.
  std::string errors;  // standard error
};

// In a child process: the drive variables for `dir`, then the program.
[[noreturn]] void ExecProgram(const std::string& dir, std::vector<std::string> args,
                              const std::vector<std::string>& env, std::string program = DISKWRIGHT_PROGRAM) {
  // _exit skips the exit handlers and buffered output the child inherited from the test process,
  // which would otherwise run or appear twice. The tests expect 0, 2, 4 or 143 from the program,
  // so 127 stands out as a failed start.
  if (chdir(dir.c_str()) != 0) _exit(127);
  unsetenv("DISKWRIGHT_DRIVE_A");
  unsetenv("DISKWRIGHT_DRIVE_B");
  setenv("DISKWRIGHT_DRIVE_A", (dir + "/driveA.img").c_str(), 1);
  setenv("DISKWRIGHT_DRIVE_B", (dir + "/driveB.img").c_str(), 1);
  // These come after the two defaults, so a test can point drive A at another file. putenv keeps
  // the pointer it is given instead of copying the text; that holds here because env lives until
  // execv replaces the process.
  for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (std::string& a : args) argv.push_back(a.data());
  // execv finds the end of the list by this null. The pointers before it lead into args and
  // program, which are this function's own copies and therefore writable.
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

int WaitForExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // WEXITSTATUS has a meaning only after a normal exit, so death by a signal is reported as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the program in `dir` with stdin from /dev/null (so questions are
// answered No), stdout and stderr into one file.
RunResult RunProgram(const std::string& dir, std::vector<std::string> args, const std::vector<std::string>& env = {},
                     const std::string& program = DISKWRIGHT_PROGRAM) {
  // The file lies in the test's own folder, beside the images, so a test that counts files there
  // has to leave it out.
  std::string errPath = dir + "/stderr.txt";
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    // O_TRUNC drops the output of an earlier run in the same folder; without it a search could
    // find an old message.
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    // Both streams are duplicates of one open file and share its write position, so their output
    // follows on in the order written instead of overwriting each other.
    dup2(err, 2);
    dup2(err, 1);
    // This does not return: the child either becomes the program or leaves with 127, so the lines
    // below run in the parent alone.
    ExecProgram(dir, std::move(args), env, program);
  }
  RunResult result;
  // Waiting comes before reading, as the output file is complete only once the program has ended.
  result.exitCode = WaitForExit(pid);
  std::vector<unsigned char> bytes = ReadFileBytes(errPath);
  result.errors.assign(bytes.begin(), bytes.end());
  return result;
}

// True when `errors` holds a message line (an error, a question, a warning).
bool HasMessageLine(const std::string& errors) {
  return errors.find("diskwright: error:") != std::string::npos || errors.find("[y/N]") != std::string::npos ||
         errors.find("diskwright: warning:") != std::string::npos;
}

std::vector<unsigned char> Disk(size_t bytes, unsigned seed) {
  std::vector<unsigned char> disk(bytes);
  // The term i / 4096 shifts the pattern by one in each 4096-byte block, so blocks written to the
  // wrong place show up. With seed 7, byte 0 is 7; byte 4096 is 53248 + 7 + 1, which is 8 modulo
  // 256. Seeds that differ modulo 256 give disks that differ in every byte.
  for (size_t i = 0; i < bytes; ++i) disk[i] = static_cast<unsigned char>((i * 13 + seed + i / 4096) & 0xFF);
  return disk;
}

// The rows cross the three disk sizes with the plain and the compressed form, and add an
// upper-case extension, the compatible mode and drive B.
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
    // Only this file is created, so in the /b row a program that ignored the switch would find no
    // drive A to read.
    const std::string drive = c.extra == std::vector<std::string>{"/b"} ? "driveB.img" : "driveA.img";
    std::vector<unsigned char> disk = Disk(c.diskBytes, static_cast<unsigned>(c.diskBytes / 1000));
    WriteFileBytes(dir / drive, disk);
    std::vector<std::string> readArgs = {"/r", c.image, "/d", "round trip", "/f"};
    readArgs.insert(readArgs.end(), c.extra.begin(), c.extra.end());
    RunResult read = RunProgram(dir.path(), readArgs);
    // ASSERT ends the test here, because without an image the write below would fail for a reason
    // that has nothing to do with writing.
    ASSERT_EQ(read.exitCode, 0) << c.image << read.errors;
    // A read into a new file has nothing to ask or warn about; even in compatible mode /f leaves
    // no question.
    EXPECT_FALSE(HasMessageLine(read.errors)) << c.image << read.errors;

    // With the source contents gone from the drive, the comparison at the end can succeed only
    // through what the write put there.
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
  // The path is set by the build, and the file is read anew on each call.
  return ReadFileBytes(DISKHATCH_STUB);
#else
  // Callers take an empty result as the sign to skip or shorten their test.
  return {};
#endif
}

TEST(DiskwrightProgram, ProgramFileCarriesTheStubOnceAndNoStreamMarker) {
  // The stub is linked in whole; the stream scan must not stop at our own constants.
  std::vector<unsigned char> program = ReadFileBytes(DISKWRIGHT_PROGRAM);
  const std::vector<unsigned char> stub = Stub();
  // A std::string may hold zero bytes, so the whole binary can be searched with find.
  const std::string bytes(program.begin(), program.end());
  if (!stub.empty()) {
    const std::string stubBytes(stub.begin(), stub.end());
    const size_t at = bytes.find(stubBytes);
    EXPECT_NE(at, std::string::npos);
    // The search goes on one byte after the first hit, so a second copy would be found even if it
    // overlapped. Had the first search failed, npos + 1 wraps to 0 and this merely repeats it.
    EXPECT_EQ(bytes.find(stubBytes, at + 1), std::string::npos);
  }
  // These seven characters begin a bzip2 stream of level 9. Images carry them right behind the
  // stub, so a copy among the program's constants could be taken for the start of a stream.
  EXPECT_EQ(bytes.find("BZh91AY"), std::string::npos);
}

TEST(DiskwrightProgram, SelfExtractingImagesAreMadeAndWritten) {
  const std::vector<unsigned char> stub = Stub();
  // Without a stub there is no EXE form to make, so the test reports itself as skipped instead of
  // passing.
  if (stub.empty()) GTEST_SKIP() << "built without the diskhatch stub";
  for (size_t size : {737280u, 1474560u, 1720320u}) {
    TempDir dir;
    std::vector<unsigned char> disk = Disk(size, 1);
    WriteFileBytes(dir / "driveA.img", disk);
    RunResult read = RunProgram(dir.path(), {"/r", "self.exe", "/d", "x", "/f"});
    ASSERT_EQ(read.exitCode, 0) << read.errors;
    std::vector<unsigned char> bytes = ReadFileBytes(dir / "self.exe");
    // Stops before the iterators below would run past the end of a file that is too short. The
    // 1024 bytes are the trailer that follows the stream.
    ASSERT_GT(bytes.size(), stub.size() + 1024u);
    EXPECT_TRUE(std::equal(stub.begin(), stub.end(), bytes.begin())) << size;
    // The compressed stream starts directly behind the stub, with no padding; 7 is the length of
    // the marker.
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
  // In a build without the stub this is simply 40000 bytes of 'x', so the first half of the test
  // works in either build.
  program.resize(program.size() + 40000, 'x');  // a program, but no image behind it
  WriteFileBytes(dir / "plain.exe", program);
  // The /f removes the overwrite question, so exit code 4 must come from the file itself and not
  // from an answer of No.
  RunResult write = RunProgram(dir.path(), {"/w", "plain.exe", "/f"});
  EXPECT_EQ(write.exitCode, 4);
  EXPECT_NE(write.errors.find("diskwright: error: This EXE file does not contain any image file"), std::string::npos)
      << write.errors;
  EXPECT_TRUE(ReadFileBytes(dir / "driveA.img") == blank);

  // A self-extracting image whose stream ends half way: refused as a whole.
  const std::vector<unsigned char> stub = Stub();
  // The second half needs a real self-extracting image, which only a build with the stub can make.
  if (stub.empty()) return;
  // The drive gets patterned contents for making the image and goes back to blank before the
  // write, so that even a partial write would be noticed.
  WriteFileBytes(dir / "driveA.img", Disk(1474560, 2));
  ASSERT_EQ(RunProgram(dir.path(), {"/r", "self.exe", "/f"}).exitCode, 0);
  std::vector<unsigned char> image = ReadFileBytes(dir / "self.exe");
  // The file is laid out as stub, stream and a 1024-byte trailer, so what remains after taking off
  // the two known parts is the stream.
  const size_t streamBytes = image.size() - stub.size() - 1024;
  // Cuts the second half of the stream and keeps the trailer at the end. With a stream of 1000
  // bytes, the first 500 stay, the next 500 go, and the 1024 bytes after them move up. The stub,
  // the stream's start and the trailer are all still there, so the damage shows only in the stream
  // itself.
  image.erase(image.begin() + static_cast<long>(stub.size() + streamBytes / 2), image.end() - 1024);
  WriteFileBytes(dir / "damaged.exe", image);
  WriteFileBytes(dir / "driveA.img", blank);
  write = RunProgram(dir.path(), {"/w", "damaged.exe", "/f"});
  EXPECT_EQ(write.exitCode, 4);
  EXPECT_NE(write.errors.find("The image file is damaged or incomplete."), std::string::npos) << write.errors;
  EXPECT_TRUE(ReadFileBytes(dir / "driveA.img") == blank);
}

// Each row runs in a fresh folder with a full disk in drive A, an image named disk.img and no file
// for drive B. Code 2 stands for a command line that cannot be understood, 4 for a job that was
// refused, and 0 for one that was done. Standard input is /dev/null, so a row that reaches a
// question is answered No and ends with 4.
TEST(DiskwrightProgram, ExitCodesAndMessagesOfTheCommandLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    // Matched as a part of the output, so a row may give just the start of a message. {dir},
    // {disk} and {image} are filled in for each run.
    std::string message;   // expected on stderr ("" = no message line)
    const char* created;   // a file the run must create, or nullptr
    const char* absent;    // a file the run must not create, or nullptr
  } cases[] = {
      {"no arguments", {}, 2, "diskwright: error: no job given: read with -r IMAGE or write with -w IMAGE\nTry 'diskwright --help' for more information.\n", nullptr, nullptr},
      {"file of another kind", {"a.txt"}, 4, "diskwright: error: Only files with extensions IMG, IMZ and EXE can be read by Diskwright", nullptr, nullptr},
      {"write another kind", {"/w", "a.txt"}, 4, "diskwright: error: Only files with extensions IMG, IMZ and EXE can be read by Diskwright", nullptr, nullptr},
      {"read into another kind", {"/r", "a.txt"}, 4, "diskwright: error: Only files with extensions IMG, IMZ and EXE can be created with Diskwright", nullptr, "a.txt"},
      {"switches in any case", {"/R", "a.imz", "/D", "text"}, 0, "diskwright: done: 1440 kB read from A: ({dir}/driveA.img) into a.imz, sha256 {disk}\n", "a.imz", nullptr},
      {"sound alone", {"/s"}, 2, "diskwright: error: no job given: read with -r IMAGE or write with -w IMAGE\n", nullptr, nullptr},
      {"write alone", {"/w"}, 2, "diskwright: error: option '/w' needs IMAGE\n", nullptr, nullptr},
      {"junk before the job", {"x", "/w", "a.img"}, 2, "diskwright: error: unexpected argument 'x'\n", nullptr, nullptr},
      {"junk after the job", {"/r", "a.img", "extra", "/d", "text"}, 2, "diskwright: error: unexpected argument 'extra'\n", nullptr, "a.img"},
      {"unknown option after the job", {"/w", "disk.img", "/f", "--verfy"}, 2, "diskwright: error: unknown option '--verfy'\n", nullptr, nullptr},
      {"two jobs", {"/w", "disk.img", "/r", "b.img", "/f"}, 2, "diskwright: error: only one job at a time: a read (-r), a write (-w) or a compare (--compare)\n", nullptr, "b.img"},
      {"write and verify", {"/w", "disk.img", "/f", "/v"}, 0, "diskwright: done: 1440 kB written to A: ({dir}/driveA.img) from disk.img and verified, sha256 {image}\n", nullptr, nullptr},
      {"description swallowing a switch", {"/d", "/w", "/r", "a.img"}, 2, "diskwright: error: option '/d' needs TEXT, not the option '/w'\n", nullptr, "a.img"},
      {"image that cannot be opened", {"/w", "missing.img"}, 4, "diskwright: error: Unable to open missing.img", nullptr, nullptr},
      {"output on the floppy", {"/r", "a:\\x.img"}, 4, "Cannot save image file to the floppy we are about to read from", nullptr, nullptr},
      {"image on the floppy", {"/w", "B:disk.img", "/f"}, 4, "Unable to open B:disk.img", nullptr, nullptr},
      {"emergency with .imz", {"/r", "x.imz", "/e"}, 4, "diskwright: error: You can only save image file as IMG when emergency read mode is active", nullptr, "x.imz"},
      {"emergency with .img", {"/r", "x.img", "/e"}, 0, "diskwright: done: 1440 kB read from A: ({dir}/driveA.img) into x.img, sha256 {disk}\n", "x.img", nullptr},
      {"compatible asks, no terminal answers No", {"/r", "x.img", "/c"}, 4, "Compatible IMG mode is active", nullptr, "x.img"},
      {"write asks, no terminal answers No", {"/w", "disk.img"}, 4, "This will overwrite the content", nullptr, nullptr},
      {"existing file is not replaced unasked", {"/r", "disk.img", "/f"}, 4, "disk.img already exists.\nDo you want to replace it? [y/N] no", nullptr, nullptr},
      {"empty drive B", {"/r", "x.img", "/b"}, 4, "diskwright: error: Unable to open B:", nullptr, "x.img"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<unsigned char> disk = Disk(1474560, 7);
    WriteFileBytes(dir / "driveA.img", disk);
    // The image has another seed than the disk, so the two hashes differ and a closing line that
    // names the wrong one fails.
    std::vector<unsigned char> image = Disk(1474560, 9);
    WriteFileBytes(dir / "disk.img", image);
    RunResult run = RunProgram(dir.path(), c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.errors;
    std::string message = c.message;
    // The folder name is known only at run time. The number given to replace is the length of the
    // placeholder, 5 for {dir}, and the first occurrence alone is replaced, which suffices as no
    // row uses one twice.
    if (message.find("{dir}") != std::string::npos) message.replace(message.find("{dir}"), 5, dir.path());
    // The closing line's SHA-256 of the sector area, as sha256sum gives it.
    if (message.find("{disk}") != std::string::npos) message.replace(message.find("{disk}"), 6, Sha256sum(disk));
    // The expected hash is that of the 1474560 sector bytes, which here are the whole file, as
    // disk.img is written without a trailer.
    if (message.find("{image}") != std::string::npos) message.replace(message.find("{image}"), 7, Sha256sum(image));
    EXPECT_NE(run.errors.find(message), std::string::npos) << c.name << "\n" << run.errors;
    // A closing line only after a job that ended done.
    EXPECT_EQ(run.errors.find("diskwright: done:") != std::string::npos, c.exitCode == 0) << c.name;
    if (c.created) {
      EXPECT_TRUE(FileExists(dir / c.created)) << c.name;
    }
    // A refused read must not leave an empty or partial output file behind.
    if (c.absent) {
      EXPECT_FALSE(FileExists(dir / c.absent)) << c.name;
    }
    // Only the runs that say so touch the disk, and none of these writes it.
    EXPECT_TRUE(ReadFileBytes(dir / "disk.img") == image) << c.name;
    // The name is turned into a std::string because comparing two char pointers would compare
    // addresses and not text. The row left out is the one that writes the drive successfully.
    if (std::string(c.name) != "write and verify") {
      EXPECT_TRUE(ReadFileBytes(dir / "driveA.img") == disk) << c.name;
    }
  }
}

// In every row the image is good and the disk is at fault, and /f is given, so neither a damaged
// file nor a question can explain the refusal.
TEST(DiskwrightProgram, RefusedDisksStayUnchanged) {
  struct Case {
    const char* name;
    size_t diskBytes;
    mode_t mode;
    size_t imageBytes;
    int imageSectors;
    std::string message;
  } cases[] = {
      {"write-protected disk", 1474560, 0444, 1474560, 18, "diskwright: error: The floppy disk is write protected\n"},
      {"1440 kB image on a 720 kB disk", 737280, 0644, 1474560, 18,
       "diskwright: error: The floppy disk doesn't match the image file.\nYou need a high density (HD) floppy disk."},
      {"unsupported disk size", 1228800, 0644, 1474560, 18, "diskwright: error: Unable to determine floppy disk type"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<unsigned char> disk = Disk(c.diskBytes, 3);
    WriteFileBytes(dir / "driveA.img", disk);
    // The mode is set after the contents are written, since a file of mode 0444 can no longer be
    // opened for writing by an ordinary user.
    chmod((dir / "driveA.img").c_str(), c.mode);
    // An image with its trailer, made by reading a disk of its kind.
    WriteFileBytes(dir / "src.img", Disk(c.imageBytes, 5));
    // Drive A is pointed at src.img for this run alone, so an image of another size can be made
    // while driveA.img stays as prepared. The next run has no such entry and goes to driveA.img
    // again.
    RunResult made = RunProgram(dir.path(), {"/r", "x.img", "/f"}, {"DISKWRIGHT_DRIVE_A=" + (dir / "src.img")});
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    RunResult run = RunProgram(dir.path(), {"/w", "x.img", "/f"});
    EXPECT_EQ(run.exitCode, 4) << c.name;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.name << "\n" << run.errors;
    // Together with the exit code this shows that the check comes before the first write, not
    // after some tracks have gone out.
    EXPECT_TRUE(ReadFileBytes(dir / "driveA.img") == disk) << c.name;
  }
}

TEST(DiskwrightProgram, APartialImageIsNotWrittenBack) {
  // Images cut short, as a cancelled or failed read used to leave them.
  TempDir dir;
  std::vector<unsigned char> source = Disk(1474560, 71);
  WriteFileBytes(dir / "source.img", source);
  // Made by the program itself, so the image is known to be good until it is cut below.
  ASSERT_EQ(RunProgram(dir.path(), {"/r", "whole.imz", "/f"}, {"DISKWRIGHT_DRIVE_A=" + (dir / "source.img")}).exitCode, 0);
  std::vector<unsigned char> imz = ReadFileBytes(dir / "whole.imz");
  // Half of a compressed file still begins like a valid one, so the fault appears only when the
  // data ends too early.
  WriteFileBytes(dir / "partial.imz", imz.data(), imz.size() / 2);
  // Leaves out the last 10240 bytes, which is 20 sectors of 512: the file holds 1464320 bytes, a
  // size that fits none of the disks used in these tests.
  WriteFileBytes(dir / "partial.img", source.data(), source.size() - 10240);
  struct Case {
    const char* image;
    const char* message;
  } cases[] = {
      {"partial.img", "diskwright: error: The image file doesn't match the size of the floppy disk (1440 kB).\n"
                      "Nothing was written to the floppy disk.\n"},
      {"partial.imz", "diskwright: error: The image file is damaged or incomplete.\nNothing was written to the floppy disk.\n"},
  };
  for (const Case& c : cases) {
    // Another seed than the source's, so a single sector of the partial image on the disk would
    // break the comparison below.
    std::vector<unsigned char> disk = Disk(1474560, 72);
    WriteFileBytes(dir / "driveA.img", disk);
    // Neither the switch that drops the question nor the one that asks for verification may get a
    // partial image past the check.
    RunResult run = RunProgram(dir.path(), {"/w", c.image, "/f", "/v"});
    EXPECT_EQ(run.exitCode, 4) << c.image << "\n" << run.errors;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.image << "\n" << run.errors;
    EXPECT_TRUE(ReadFileBytes(dir / "driveA.img") == disk) << c.image;
  }
}

TEST(DiskwrightProgram, ReadOnlyOutputIsRefusedWithoutTheReplaceQuestion) {
  TempDir dir;
  WriteFileBytes(dir / "driveA.img", Disk(1474560, 1));
  WriteFileBytes(dir / "old.imz", "old", 3);
  // As above, the mode comes after the contents. The file exists and is read-only, so two checks
  // compete: the refusal has to come before the replace question, as answering yes would not help.
  chmod((dir / "old.imz").c_str(), 0444);
  RunResult run = RunProgram(dir.path(), {"/r", "old.imz", "/f"});
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_NE(run.errors.find("diskwright: error: old.imz is read only"), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("replace"), std::string::npos);
  // Three bytes are the length of "old": the existing file was neither truncated nor replaced.
  EXPECT_EQ(ReadFileBytes(dir / "old.imz").size(), 3u);
}

TEST(DiskwrightProgram, OpeningAnImageShowsItsDescription) {
  TempDir dir;
  WriteFileBytes(dir / "driveA.img", Disk(737280, 1));
  ASSERT_EQ(RunProgram(dir.path(), {"/r", "d.imz", "/d", "Tax records 1994", "/f"}).exitCode, 0);
  // An image given without a job switch is only shown; the run ends with 0 and needs no disk.
  RunResult run = RunProgram(dir.path(), {"d.imz"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.errors.find("d.imz: Tax records 1994"), std::string::npos) << run.errors;
  // An absolute path is an image too, not a switch.
  run = RunProgram(dir.path(), {dir / "d.imz"});
  EXPECT_EQ(run.exitCode, 0);
  // The slash joins the folder and the whole expected text, giving the absolute path followed by a
  // colon and the description, as the program repeats the path the way it was typed.
  EXPECT_NE(run.errors.find(dir / "d.imz: Tax records 1994"), std::string::npos) << run.errors;
}

// The output and the drive are one file under different names. Opening it for output could destroy
// the disk before it has been read, so the program has to recognise the file itself and not just
// an equal path.
TEST(DiskwrightProgram, ReadingOntoTheDrivesOwnFileIsRefused) {
  struct Case {
    const char* name;
    const char* output;
    std::string link;  // "symlink" or "hardlink" from output to the drive file; "" = none
    const char* drive;  // what DISKWRIGHT_DRIVE_A names, relative to the folder
  } cases[] = {
      {"the drive file itself", "driveA.img", "", "driveA.img"},
      {"through a symlink", "link.img", "symlink", "driveA.img"},
      {"through a hard link", "hard.img", "hardlink", "driveA.img"},
      {"the drive named by a symlink", "driveA.img", "", "drive-link"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<unsigned char> disk = Disk(1474560, 21);
    WriteFileBytes(dir / "driveA.img", disk);
    if (c.link == "symlink") {
      ASSERT_EQ(symlink((dir / "driveA.img").c_str(), (dir / c.output).c_str()), 0);
    }
    if (c.link == "hardlink") {
      // A hard link has no target to resolve: both names are equal entries for one file, so
      // comparing resolved paths would not reveal it.
      ASSERT_EQ(link((dir / "driveA.img").c_str(), (dir / c.output).c_str()), 0);
    }
    // Made in every row, though only the last one names it as the drive.
    ASSERT_EQ(symlink((dir / "driveA.img").c_str(), (dir / "drive-link").c_str()), 0);
    // The output exists in every row, so a program that looked at that first would ask whether to
    // replace it. The search for "replace" below relies on this.
    RunResult run = RunProgram(dir.path(), {"/r", c.output, "/d", "x"}, {"DISKWRIGHT_DRIVE_A=" + (dir / c.drive)});
    EXPECT_EQ(run.exitCode, 4) << c.name;
    EXPECT_NE(run.errors.find("diskwright: error: Cannot save image file to the floppy we are about to read from\n"),
              std::string::npos)
        << c.name << "\n" << run.errors;
    EXPECT_EQ(run.errors.find("replace"), std::string::npos) << c.name;  // refused before any question
    EXPECT_TRUE(ReadFileBytes(dir / "driveA.img") == disk) << c.name;
  }
  // Writing the drive's own file onto the drive is refused the same way.
  TempDir dir;
  std::vector<unsigned char> disk = Disk(1474560, 22);
  WriteFileBytes(dir / "driveA.img", disk);
  // The source is reached through a symlink, so comparing the names alone would miss that it is
  // the drive.
  ASSERT_EQ(symlink((dir / "driveA.img").c_str(), (dir / "self.img").c_str()), 0);
  RunResult run = RunProgram(dir.path(), {"/w", "self.img", "/f"});
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_NE(run.errors.find("diskwright: error: Copy the image file to the harddrive first"), std::string::npos)
      << run.errors;
  EXPECT_TRUE(ReadFileBytes(dir / "driveA.img") == disk);
}

TEST(DiskwrightProgram, ABusyDriveIsRefusedAtOnce) {
  TempDir dir;
  std::vector<unsigned char> disk = Disk(1474560, 31);
  WriteFileBytes(dir / "driveA.img", disk);
  WriteFileBytes(dir / "in.img", Disk(1474560, 32));
  // Another program holds the drive.
  int holder = open((dir / "driveA.img").c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  // An flock lock belongs to this open file, and the program opens the drive anew, so the two
  // conflict even though the child inherits this descriptor. The lock lasts until the close after
  // the loop.
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  const std::string busy =
      "diskwright: error: The floppy drive A: (" + dir.path() + "/driveA.img) is busy: another program is using it, or it is mounted\n";
  // Reading and writing are both tried, since a read alongside another program's work could pick
  // up a half-changed disk.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"/r", "out.img", "/f"},
                                                std::vector<std::string>{"/w", "in.img", "/f"}}) {
    RunResult run = RunProgram(dir.path(), args);
    EXPECT_EQ(run.exitCode, 4) << args[0];
    EXPECT_NE(run.errors.find(busy), std::string::npos) << run.errors;
    EXPECT_FALSE(FileExists(dir / "out.img"));
    EXPECT_TRUE(ReadFileBytes(dir / "driveA.img") == disk);
  }
  close(holder);
  // The same read now succeeds, which shows that the lock was the cause of the refusals.
  EXPECT_EQ(RunProgram(dir.path(), {"/r", "out.img", "/f"}).exitCode, 0);
}

// Reads what a program on the pty's other side has written until `text`
// shows, for at most ten seconds. True when it showed.
bool WaitForOutput(int pty, const std::string& text, std::string* seen) {
  // The steady clock is not moved by changes to the system time, so the limit stays at ten
  // seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The search covers everything collected so far, so a text split over two reads is still found.
  // It also means that a text from before the call counts at once, so a caller waits for something
  // that has not appeared yet.
  while (seen->find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    struct pollfd p = {pty, POLLIN, 0};
    // Wakes at least every 100 ms, so the deadline is checked even while the program stays silent.
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[512];
    ssize_t n = read(pty, buffer, sizeof buffer);
    // On Linux, reading this side fails once the program has closed the other, so a program that
    // ends early stops the wait without using up the ten seconds.
    if (n <= 0) return false;
    seen->append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// Starts the program on a terminal of its own and waits until it asks
// `question`; the terminal's other side is *pty. The child's pid, or -1.
pid_t StartAskingOnATerminal(const std::string& dir, const std::vector<std::string>& args,
                             const std::string& question, int* pty, std::string* seen,
                             const std::string& program = DISKWRIGHT_PROGRAM) {
  // forkpty gives the child the terminal as standard input, output and error, so the program sees
  // a user who can answer. The terminal turns each line feed into CR LF, so a text to wait for
  // should lie within one line.
  pid_t pid = forkpty(pty, nullptr, nullptr, nullptr);
  if (pid == 0) ExecProgram(dir, args, {}, program);
  // A question that does not appear counts as a failed start; what was printed instead stays in
  // *seen for the failure message.
  if (pid < 0 || !WaitForOutput(*pty, question, seen)) return -1;
  return pid;
}

TEST(DiskwrightProgram, TwoProcessesOnOneVirtualFloppy) {
  TempDir dir;
  WriteFileBytes(dir / "driveA.img", std::vector<unsigned char>(1474560, 0xF6));
  std::vector<unsigned char> first = Disk(1474560, 41);
  WriteFileBytes(dir / "first.img", first);
  WriteFileBytes(dir / "second.img", Disk(1474560, 42));
  // The first job holds the drive while it waits for its answer on a terminal.
  int pty = -1;
  std::string seen;
  // There is no /f here, so the program stops at its overwrite question, at which point it already
  // holds the drive.
  pid_t pid = StartAskingOnATerminal(dir.path(), {"/w", "first.img"}, "Are you sure you want to do this? [y/N]",
                                     &pty, &seen);
  ASSERT_GT(pid, 0) << seen;

  // With /f the second job has no question to stop at, so the lock alone can hold it back.
  RunResult second = RunProgram(dir.path(), {"/w", "second.img", "/f"});
  EXPECT_EQ(second.exitCode, 4);
  EXPECT_NE(second.errors.find("diskwright: error: The floppy drive A: (" + dir.path() + "/driveA.img) is busy"),
            std::string::npos)
      << second.errors;

  // The terminal hands over input a line at a time, so the answer needs its line feed.
  ASSERT_EQ(write(pty, "y\n", 2), 2);
  const bool done = WaitForOutput(pty, "diskwright: done: 1440 kB written to A:", &seen);
  EXPECT_TRUE(done) << seen;
  // A program that hangs is ended by force; otherwise WaitForExit would block the whole test run.
  if (!done) kill(pid, SIGKILL);
  EXPECT_EQ(WaitForExit(pid), 0) << seen;
  // Closed after the exit, because closing this side earlier hangs up the terminal and would send
  // the program SIGHUP.
  close(pty);
  // The drive holds the first image, so the refused job neither wrote to it nor disturbed the one
  // in progress.
  EXPECT_TRUE(ReadFileBytes(dir / "driveA.img") == first);
}

TEST(DiskwrightProgram, ACancelSignalDuringAQuestionTouchesNothing) {
  TempDir dir;
  std::vector<unsigned char> disk = Disk(1474560, 61);
  WriteFileBytes(dir / "driveA.img", disk);
  WriteFileBytes(dir / "in.img", Disk(1474560, 62));
  int pty = -1;
  std::string seen;
  pid_t pid = StartAskingOnATerminal(dir.path(), {"/w", "in.img"}, "Are you sure you want to do this? [y/N]",
                                     &pty, &seen);
  ASSERT_GT(pid, 0) << seen;
  // The question has been seen by now, so the signal reaches the program while it waits for an
  // answer.
  kill(pid, SIGTERM);
  const bool cancelled = WaitForOutput(pty, "diskwright: warning: The operation was cancelled", &seen);
  EXPECT_TRUE(cancelled) << seen;
  if (!cancelled) kill(pid, SIGKILL);
  // 143 is 128 + 15, the number of SIGTERM. The program has to exit with this code itself after
  // its message: if the signal had killed it, WaitForExit would give -1.
  EXPECT_EQ(WaitForExit(pid), 143) << seen;
  close(pty);
  EXPECT_TRUE(ReadFileBytes(dir / "driveA.img") == disk);
}

// A copy of the program in `dir`, stripped as install -s and the
// distributions' packaging strip it. Its path, or "" when strip failed.
std::string StrippedCopy(const std::string& dir) {
  const std::string copy = dir + "/diskwright-stripped";
  // The -o option writes the result to a new file, so the built program that the other tests run
  // stays as it is. The single quotes keep paths with blanks in one piece.
  const std::string command = std::string("'") + DISKWRIGHT_STRIP + "' -o '" + copy + "' '" + DISKWRIGHT_PROGRAM + "'";
  return std::system(command.c_str()) == 0 ? copy : std::string();
}

TEST(DiskwrightProgram, AStrippedProgramMakesTheSameSelfExtractingImages) {
  const std::vector<unsigned char> stub = Stub();
  // A plain and a stripped program can be compared in this way only where there is a stub to
  // carry.
  if (stub.empty()) GTEST_SKIP() << "built without the diskhatch stub";
  TempDir dir;
  const std::string stripped = StrippedCopy(dir.path());
  ASSERT_NE(stripped, "");
  // strip did its work: the symbol table is gone.
  ASSERT_LT(ReadFileBytes(stripped).size(), ReadFileBytes(DISKWRIGHT_PROGRAM).size());
  for (size_t size : {737280u, 1474560u, 1720320u}) {
    WriteFileBytes(dir / "driveA.img", Disk(size, 11));
    // The size is part of both names, so each round writes new files and meets no replace
    // question, which /f would not suppress.
    const std::string whole = "whole-" + std::to_string(size) + ".exe";
    const std::string bare = "stripped-" + std::to_string(size) + ".exe";
    RunResult read = RunProgram(dir.path(), {"/r", whole, "/d", "strip", "/f"});
    ASSERT_EQ(read.exitCode, 0) << read.errors;
    read = RunProgram(dir.path(), {"/r", bare, "/d", "strip", "/f"}, {}, stripped);
    ASSERT_EQ(read.exitCode, 0) << read.errors;
    const std::vector<unsigned char> image = ReadFileBytes(dir / bare);
    // Disk, description and switches are the same for both runs, so the files must match to the
    // last byte, trailer included.
    EXPECT_TRUE(image == ReadFileBytes(dir / whole)) << size;
    // Keeps the comparison and the seven marker characters below within the file.
    ASSERT_GT(image.size(), stub.size() + 7);
    EXPECT_TRUE(std::equal(stub.begin(), stub.end(), image.begin())) << size;
    EXPECT_EQ(std::string(image.begin() + static_cast<long>(stub.size()), image.begin() + static_cast<long>(stub.size()) + 7),
              "BZh91AY");
  }
}

TEST(DiskwrightProgram, AnUpgradeDuringAReadLeavesTheSelfExtractingImageWhole) {
  // The program file is replaced (a package upgrade renames the new file
  // over it) or removed while the job waits for the replace question; the
  // stub comes from the running program's memory all the same.
  const std::vector<unsigned char> stub = Stub();
  if (stub.empty()) GTEST_SKIP() << "built without the diskhatch stub";
  for (const char* change : {"replaced", "removed"}) {
    TempDir dir;
    const std::vector<unsigned char> disk = Disk(1474560, 13);
    WriteFileBytes(dir / "driveA.img", disk);
    // The yardstick: the same disk and description read by a program nobody disturbs.
    ASSERT_EQ(RunProgram(dir.path(), {"/r", "expected.exe", "/d", "upgrade", "/f"}).exitCode, 0);
    // A private copy, because the test replaces or deletes the file and the other tests still need
    // the built one.
    const std::string program = dir / "diskwright";
    WriteFileBytes(program, ReadFileBytes(DISKWRIGHT_PROGRAM));
    // Copying the bytes does not carry over the execute permission that execv needs.
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    // An existing file brings up the replace question even with /f, which holds the program at a
    // known point while its file is changed.
    WriteFileBytes(dir / "x.exe", "old", 3);
    int pty = -1;
    std::string seen;
    pid_t pid = StartAskingOnATerminal(dir.path(), {"/r", "x.exe", "/d", "upgrade", "/f"},
                                       "Do you want to replace it? [y/N]", &pty, &seen, program);
    ASSERT_GT(pid, 0) << seen;
    if (std::string(change) == "replaced") {
      // The new version is a tiny script of 17 bytes that holds no stub, so a program that read
      // its own path again would find nothing to copy.
      WriteFileBytes(dir / "new-version", "#!/bin/sh\nexit 0\n", 17);
      // A rename gives the path a new file while the running process keeps the old one. Writing
      // into the file in place would fail, as Linux refuses to open a running program for writing.
      ASSERT_EQ(rename((dir / "new-version").c_str(), program.c_str()), 0);
    } else {
      ASSERT_EQ(unlink(program.c_str()), 0);
    }
    ASSERT_EQ(write(pty, "y\n", 2), 2);
    const bool done = WaitForOutput(pty, "diskwright: done: 1440 kB read from A:", &seen);
    EXPECT_TRUE(done) << change << "\n" << seen;
    if (!done) kill(pid, SIGKILL);
    EXPECT_EQ(WaitForExit(pid), 0) << change << "\n" << seen;
    close(pty);
    EXPECT_TRUE(ReadFileBytes(dir / "x.exe") == ReadFileBytes(dir / "expected.exe")) << change;
  }
}

// The program can tell that it has no stub from the output's extension alone, so the refusal has
// to come before the drive is opened and before any question.
TEST(DiskwrightProgram, AProgramWithoutTheStubRefusesExeBeforeTouchingTheDrive) {
  const std::string program = DISKWRIGHT_NOSTUB_PROGRAM;
  const std::string refusal =
      "diskwright: error: This diskwright was built without the self-extracting stub and cannot save EXE files.\n"
      "Save the image file as IMZ or IMG instead.\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // Where this is false, opening the drive would add its own error, and the exact comparison of
    // the output would fail.
    bool driveThere;   // false: drive A: names no file, so any open of it would fail
    bool oldImage;     // an x.exe is there already
  } cases[] = {
      {"no drive behind A:", {"/r", "x.exe", "/f"}, false, false},
      {"a disk in the drive", {"/r", "x.exe", "/d", "text", "/f"}, true, false},
      {"an image to replace, in any case", {"/r", "X.EXE"}, true, true},
      {"drive B:", {"/b", "/r", "x.exe", "/f"}, false, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::vector<unsigned char> disk = Disk(1474560, 17);
    if (c.driveThere) WriteFileBytes(dir / "driveA.img", disk);
    // The image follows /r, which is second when /b comes first: index 2 in the last row and 1 in
    // the others. The pointer leads into the row's own strings and stays valid for the whole loop.
    const char* image = c.args[c.args[0] == "/b" ? 2 : 1].c_str();
    if (c.oldImage) WriteFileBytes(dir / image, "old", 3);
    RunResult run = RunProgram(dir.path(), c.args, {}, program);
    EXPECT_EQ(run.exitCode, 4) << c.name;
    // The refusal alone: no question, nothing about the drive.
    EXPECT_EQ(run.errors, refusal) << c.name;
    if (c.driveThere) {
      EXPECT_TRUE(ReadFileBytes(dir / "driveA.img") == disk) << c.name;
    }
    if (c.oldImage) {
      EXPECT_EQ(ReadFileBytes(dir / image), std::vector<unsigned char>({'o', 'l', 'd'})) << c.name;
    }
    size_t files = 0;
    // Adds 1 for each entry except the captured output, so a temporary or empty file left by the
    // refused job is counted too.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.path().filename() != "stderr.txt";
    // For the X.EXE row that makes 2, the drive file and the old image; for a row with neither it
    // is 0.
    EXPECT_EQ(files, (c.driveThere ? 1u : 0u) + (c.oldImage ? 1u : 0u)) << c.name;
  }
  // Every other image it makes and writes as the full program does.
  TempDir dir;
  const std::vector<unsigned char> disk = Disk(1474560, 19);
  WriteFileBytes(dir / "driveA.img", disk);
  ASSERT_EQ(RunProgram(dir.path(), {"/r", "x.imz", "/f"}, {}, program).exitCode, 0);
  if (!Stub().empty()) {
    // Made by the full program, as the one under test cannot; below, the stubless program has to
    // write it to the drive, which needs no stub of its own.
    ASSERT_EQ(RunProgram(dir.path(), {"/r", "x.exe", "/f"}).exitCode, 0);
  }
  WriteFileBytes(dir / "driveA.img", std::vector<unsigned char>(1474560, 0xF6));
  RunResult write = RunProgram(dir.path(), {"/w", "x.imz", "/f"}, {}, program);
  EXPECT_EQ(write.exitCode, 0) << write.errors;
  EXPECT_TRUE(ReadFileBytes(dir / "driveA.img") == disk);
  if (Stub().empty()) return;
  // Blanked again, as the write of x.imz has just put the right contents there and would hide a
  // failure.
  WriteFileBytes(dir / "driveA.img", std::vector<unsigned char>(1474560, 0xF6));
  write = RunProgram(dir.path(), {"/w", "x.exe", "/f"}, {}, program);
  EXPECT_EQ(write.exitCode, 0) << write.errors;
  EXPECT_TRUE(ReadFileBytes(dir / "driveA.img") == disk);
}

TEST(DiskwrightProgram, AClosedStandardErrorDoesNotStopTheJob) {
  // diskwright /r x.img /f 2>&1 | head -1, with head long gone.
  TempDir dir;
  std::vector<unsigned char> disk = Disk(1474560, 51);
  WriteFileBytes(dir / "driveA.img", disk);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // Closed before the fork, so no process holds a reading end and any write to the pipe fails from
  // the start. Left open, the output would just collect in the pipe.
  close(pipeEnds[0]);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(pipeEnds[1], 1);
    dup2(pipeEnds[1], 2);
    // The child is started by hand because RunProgram would send the output to a file.
    ExecProgram(dir.path(), {"/r", "x.img", "/d", "piped", "/f"}, {});
  }
  close(pipeEnds[1]);
  // A program that let SIGPIPE end it would give -1 here, and one that took the failed message for
  // a failed job would give another code.
  EXPECT_EQ(WaitForExit(pid), 0);
  std::vector<unsigned char> image = ReadFileBytes(dir / "x.img");
  // The image is the 1474560 sector bytes followed by the 1024-byte trailer, 1475584 in all. The
  // size is asserted first because the comparison below reads that far.
  ASSERT_EQ(image.size(), 1474560u + 1024u);
  EXPECT_TRUE(std::equal(disk.begin(), disk.end(), image.begin()));
}

std::string Capture(const std::string& command) {
  std::string out;
  // popen goes through the shell, so commands may hold redirections and several steps. If it fails
  // the result is empty, which the callers' searches then report.
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Words of `text` with the spacing taken out, so layouts compare by content.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t') {
      // A run of blanks, tabs and line ends becomes one blank, and a leading run disappears: "
      // -r,  --read" and "-r, --read" give the same text. A trailing run leaves one blank.
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

TEST(DiskwrightProgram, HelpVersionAndManualPage) {
  const std::string program = DISKWRIGHT_PROGRAM;
  // The echo puts the exit status into the captured text, so one comparison covers both. Standard
  // error is dropped, so the help has to arrive on standard output.
  const std::string help = Capture(program + " --help 2>/dev/null; echo \"status $?\"");
  for (const char* request : {"-h", "/?"})
    EXPECT_EQ(Capture(program + " '" + request + "' 2>/dev/null; echo \"status $?\""), help) << request;
  EXPECT_EQ(Capture(program + " --version 2>&1; echo \"status $?\""),
            "diskwright 1.5.2\n"
            "Copyright (C) 2026 Morvane Software and contributors\n"
            "License MIT: <https://opensource.org/license/mit>\n"
            "This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n"
            "status 0\n");
  ASSERT_NE(help.find("\nstatus 0\n"), std::string::npos) << help;
  const char* expected[] = {
      "  -r, --read IMAGE, /r IMAGE       Read floppy and save to imagefile\n",
      "  -w, --write IMAGE, /w IMAGE      Write floppy from imagefile\n",
      "  -d, --description TEXT, /d TEXT  Add description to imagefile\n",
      "  -b, --drive-b, /b                Use B: floppy drive instead of A:\n",
      "      --drive DEVICE               Use DEVICE as the drive: a floppy device\n"
      "                                   (/dev/fd0, /dev/sdb), an image file, or A:\n"
      "                                   or B:; with --batch given twice, the disks\n"
      "                                   alternate\n",
      "  -f, --force, /f                  No question before a write (an existing\n"
      "                                   image is still asked about)\n",
      "  -s, --bell, /s                   Play sound when operation is done\n",
      "  -e, --emergency, /e              Emergency read mode\n",
      "  -c, --compatible, /c             Create compatible IMG files\n",
      "  -v, --verify, /v                 Verify the floppy after writing it (the\n"
      "                                   default)\n",
      "  -t, --retries N, /t N            Retry passes over unreadable sectors in\n"
      "                                   emergency read mode, 0 to 99 (default 3)\n",
      "      --no-verify                  Do not read the floppy back after writing it\n",
      "      --compare IMAGE              Compare the floppy with IMAGE, writing\n"
      "                                   nothing\n",
      "      --info                       Show what IMAGE holds, with the SHA-256 of\n"
      "                                   its sectors\n",
      "      --list                       List the files on the disk of IMAGE, with\n"
      "                                   those unreadable sectors hit\n",
      "      --extract                    Copy the files of IMAGE (all, or the PATHs\n"
      "                                   named) into DIR\n",
      "      --to DIR                     With --extract: the folder the files go into\n",
      "      --deleted                    With --extract: deleted files too\n",
      "      --json                       With --info, --list or --list-drives: answer\n"
      "                                   in JSON\n",
      "      --list-drives                List the floppy drives of this machine, with\n"
      "                                   the disk in each\n",
      "      --wait                       Wait until a disk is in the drive before the\n"
      "                                   job begins; with --batch, read each disk\n"
      "                                   once it is changed in its drive\n",
      "      --dfxml                      With --list: answer in DFXML, with each\n"
      "                                   file's byte runs\n",
      "      --log FILE                   Append a record of the job to FILE (a JSON\n"
      "                                   line)\n",
      "      --replace                    Replace an existing imagefile without asking\n",
      "  -q, --quiet                      Show no progress\n",
      "  -h, --help, /?                   Show this help\n",
      "  -V, --version                    Show the version\n",
      "  DISKWRIGHT_DRIVE_A      device or image file of drive A: (default /dev/fd0)\n",
      "  DISKWRIGHT_DRIVE_B      device or image file of drive B: (default /dev/fd1)\n",
  };
  for (const char* line : expected) EXPECT_NE(help.find(line), std::string::npos) << line << help;
  EXPECT_EQ(help.find("<program>"), std::string::npos);
  // Every line fits a terminal of 80 columns.
  std::istringstream helpLines(help);
  // 79 rather than 80 leaves the last column free.
  for (std::string line; std::getline(helpLines, line);) EXPECT_LE(line.size(), 79u) << line;

  // The manual page renders without warnings and says the same: every entry
  // of the help's options, drives and exit statuses, its name (placeholders
  // in italics on the page) and its text.
  const std::string manual = DISKWRIGHT_MANUAL;
  // The order of the redirections matters: standard error first takes the place of standard
  // output, and then the page itself is thrown away, leaving just the warnings.
  const std::string warnings = Capture("LC_ALL=C MANWIDTH=100 man --warnings -l '" + manual + "' 2>&1 >/dev/null");
  EXPECT_EQ(warnings, "");
  // The page wraps its lines elsewhere than the help does, so both sides are squeezed before they
  // are compared.
  const std::string page = Squeezed(Capture("LC_ALL=C MANWIDTH=100 man -l '" + manual + "' 2>/dev/null"));
  ASSERT_NE(page.find("diskwright"), std::string::npos) << page;
  size_t entries = 0;
  for (const char* section : {"\nOptions:\n", "\nDrives:\n", "\nExit status:\n"}) {
    // The line feeds around the heading make it match a line of its own and not the same word
    // inside a text.
    const size_t start = help.find(section);
    ASSERT_NE(start, std::string::npos) << section;
    const size_t end = help.find("\n\n", start + 1);
    // Each entry with its wrapped lines joined: a line that begins with
    // more blanks than any name is the text of the entry above it.
    std::istringstream wrapped(help.substr(start + std::string(section).size(), end - start));
    std::vector<std::string> joined;
    for (std::string line; std::getline(wrapped, line);) {
      // Ten blanks mark a continued text, while an entry with a long option alone begins with six,
      // as "      --drive DEVICE" does.
      if (line.rfind("          ", 0) == 0 && !joined.empty()) {
        joined.back() += " " + line.substr(line.find_first_not_of(' '));
      } else {
        joined.push_back(line);
      }
    }
    for (const std::string& line : joined) {
      // An entry begins with two blanks; empty lines and headings do not, and are passed over.
      if (line.rfind("  ", 0) != 0) continue;
      const size_t nameStart = line.find_first_not_of(' ');
      // The first pair of blanks after the name ends it. In "-r, --read IMAGE, /r IMAGE       Read
      // floppy" the single blanks stay within the name.
      const size_t gap = line.find("  ", nameStart);
      ASSERT_NE(gap, std::string::npos) << line;
      const std::string name = Squeezed(line.substr(nameStart, gap - nameStart));
      const std::string text = Squeezed(line.substr(line.find_first_not_of(' ', gap)));
      EXPECT_NE(page.find(name), std::string::npos) << name << "\n" << page;
      EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
      ++entries;
    }
  }
  // Guards against a loop that found nothing: if the help's layout changed and no line were taken
  // for an entry, the checks above would pass without having compared anything.
  EXPECT_GE(entries, 20u);
}

}  // namespace
