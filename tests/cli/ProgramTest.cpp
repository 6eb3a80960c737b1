// SPDX-License-Identifier: MIT
// The Linux program in this process, on an in-memory floppy: exit statuses,
// closing lines, the cancel signals (SIGINT, SIGTERM, SIGHUP, sent to the
// process while the drive is busy) and verify after write.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ControlCharacters.h"
#include "ExitStatus.h"
#include "MemoryFloppyDevice.h"
#include "Program.h"
#include "RescueMap.h"
#include "Sha256sum.h"
#include "TempDir.h"

namespace dw {
namespace {

using test::FileExists;
using test::MemoryDisk;
using test::MemoryFloppyDevice;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

class MemoryDrive : public JobEnvironment {
 public:
  explicit MemoryDrive(std::shared_ptr<MemoryDisk> disk) : disk_(std::move(disk)) {}
  std::unique_ptr<FloppyDevice> CreateDevice(const std::string&) override {
    return std::make_unique<MemoryFloppyDevice>(disk_);
  }

 private:
  std::shared_ptr<MemoryDisk> disk_;
};

struct Outcome {
  int status = -1;
  std::string errors;
};

// Runs the program on the in-memory `disk` in `dir`, with stderr in a file
// and stdin from `input` (/dev/null when -1); *running points at its
// transfer state while it runs.
Outcome RunOnMemoryDrive(std::shared_ptr<MemoryDisk> disk, const TempDir& dir, std::vector<std::string> args,
                         TransferState** running = nullptr, int input = -1) {
  // The cancel signals as a foreground job has them: the program keeps an
  // ignored one ignored, and a runner started in the background passes
  // SIGINT on ignored.
  for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
  std::fflush(stderr);
  const std::filesystem::path savedDir = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const int savedErr = dup(STDERR_FILENO), savedIn = dup(STDIN_FILENO);
  const int err = open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = input >= 0 ? dup(input) : open("/dev/null", O_RDONLY);
  dup2(err, STDERR_FILENO);
  dup2(in, STDIN_FILENO);
  args.insert(args.begin(), "diskwright");
  Outcome outcome;
  {
    MemoryDrive drive(std::move(disk));
    TransferState transfer;
    if (running) *running = &transfer;
    outcome.status = RunProgram(args, drive, transfer);  // sees the terminal, or none, on stdin
    if (running) *running = nullptr;
  }
  std::fflush(stderr);
  dup2(savedErr, STDERR_FILENO);
  dup2(savedIn, STDIN_FILENO);
  for (int fd : {savedErr, savedIn, err, in}) close(fd);
  std::filesystem::current_path(savedDir);
  std::vector<unsigned char> bytes = ReadFileBytes(dir / "stderr.txt");
  outcome.errors.assign(bytes.begin(), bytes.end());
  return outcome;
}

// Makes the drive busy until the program has passed the cancel on.
void SignalAndWaitForCancel(int signal, TransferState* const& running) {
  kill(getpid(), signal);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (running && !running->cancel && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::vector<unsigned char> Sectors(size_t bytes, unsigned seed) {
  std::vector<unsigned char> data(bytes);
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>((i * 7 + seed + i / 512) & 0xFF);
  return data;
}

TEST(Program, StatusesSignalsAndVerify) {
  constexpr uint64_t kDisk = 1474560;
  enum When { NEVER, CHUNK_10, LAST_CHUNK, PAST_THE_END, VERIFY_CHUNK_10 };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int signal;  // sent to this process at `when`
    When when;
    std::set<uint32_t> badSectors, droppedWrites;
    int status;
    std::vector<std::string> messages;  // each expected on stderr
    bool imageComplete;                 // /r: the image holds the disk; /w: the disk holds the image
  } cases[] = {
      {"done read", {"/r", "out.img", "/f"}, 0, NEVER, {}, {}, 0,
       {"diskwright: done: 1440 kB read from A: ({dir}/drive) into out.img, sha256 {disk}\n"}, true},
      {"failed read", {"/r", "out.img", "/f"}, 0, NEVER, {100}, {}, 1,
       {"diskwright: error: Failed to read sector on floppy disk A: ({dir}/drive): Too many open files in system "
        "(error: 23).\nThe disk is probably bad and should be replaced. Emergency read mode can save the sectors that "
        "are still readable.\n"}, false},
      {"emergency read with an unreadable sector", {"/r", "rescue.img", "/f", "/e"}, 0, NEVER, {100}, {}, 3,
       {"diskwright: note: Unreadable sectors saved as zeros: 1 (cylinder/head/sector: 2/1/11)\n"
        "The map rescue.img.map names every one of them.\n",
        "diskwright: done: 1440 kB read from A: ({dir}/drive) into rescue.img with 1 unreadable sectors (map: "
        "rescue.img.map), sha256 {rescued}\n"},
       true},
      {"SIGINT during a read", {"/r", "out.imz", "/f"}, SIGINT, CHUNK_10, {}, {}, 130,
       {"diskwright: warning: The operation was cancelled\n"}, false},
      {"SIGTERM during a read", {"/r", "out.img", "/f"}, SIGTERM, CHUNK_10, {}, {}, 143,
       {"diskwright: warning: The operation was cancelled\n"}, false},
      {"SIGHUP during a read", {"/r", "out.img", "/f"}, SIGHUP, CHUNK_10, {}, {}, 129,
       {"diskwright: warning: The operation was cancelled\n"}, false},
      {"SIGINT after the last chunk", {"/r", "out.imz", "/f"}, SIGINT, PAST_THE_END, {}, {}, 0,
       {"diskwright: done: 1440 kB read from A: ({dir}/drive) into out.imz, sha256 {disk}\n"}, true},
      {"SIGINT during the last chunk of a read", {"/r", "out.img", "/f"}, SIGINT, LAST_CHUNK, {}, {}, 0,
       {"diskwright: done: 1440 kB read from A: ({dir}/drive) into out.img, sha256 {disk}\n"}, true},
      {"SIGTERM during the last chunk of a write", {"/w", "in.img", "/f", "--no-verify"}, SIGTERM, LAST_CHUNK, {},
       {}, 0, {"diskwright: done: 1440 kB written to A: ({dir}/drive) from in.img, sha256 {image}\n"}, true},
      // The write is complete, the verify to follow is what the signal stops.
      // The disk is written whole; the verify that follows is cancelled.
      {"SIGTERM during the last chunk of a write that verifies", {"/w", "in.img", "/f"}, SIGTERM, LAST_CHUNK, {},
       {}, 143, {"diskwright: warning: The floppy disk was written but not verified.\n"}, true},
      {"SIGTERM during a write", {"/w", "in.img", "/f"}, SIGTERM, CHUNK_10, {}, {}, 143,
       {"diskwright: warning: The operation was cancelled\n"}, false},
      {"done write, verified", {"/w", "in.img", "/f", "/v"}, 0, NEVER, {}, {}, 0,
       {"Verifying floppy (1440 kB)  Progress [100%]  1440 kB verified",
        "diskwright: done: 1440 kB written to A: ({dir}/drive) from in.img and verified, sha256 {image}\n"},
       true},
      {"done write, verified by default", {"/w", "in.img", "/f"}, 0, NEVER, {}, {}, 0,
       {"Verifying floppy (1440 kB)  Progress [100%]  1440 kB verified",
        "diskwright: done: 1440 kB written to A: ({dir}/drive) from in.img and verified, sha256 {image}\n"},
       true},
      {"a dropped sector fails the verify", {"/w", "in.img", "/V", "/f"}, 0, NEVER, {}, {132}, 1,
       {"diskwright: error: Verification failed: the floppy disk differs from the image file at cylinder 3, head 1, "
        "sector 7\n"},
       false},
      {"a dropped last sector fails the default verify", {"/w", "in.img", "/f"}, 0, NEVER, {}, {2879}, 1,
       {"diskwright: error: Verification failed: the floppy disk differs from the image file at cylinder 79, head "
        "1, sector 18\n"},
       false},
      {"with --no-verify a dropped sector goes unseen", {"/w", "in.img", "/f", "--no-verify"}, 0, NEVER, {}, {2879},
       0, {"diskwright: done: 1440 kB written to A: ({dir}/drive) from in.img, sha256 {image}\n"}, false},
      {"SIGHUP during the verify", {"/w", "in.img", "/f", "/v"}, SIGHUP, VERIFY_CHUNK_10, {}, {}, 129,
       {"diskwright: warning: The floppy disk was written but not verified.\n"}, true},
  };
  // The values the closing lines must give: the disk as read, as an
  // emergency read saves it, and the image written.
  const std::vector<unsigned char> formatted = MemoryDisk::Formatted(18)->bytes;
  std::vector<unsigned char> rescued = formatted;
  std::fill(rescued.begin() + 100 * 512, rescued.begin() + 101 * 512, 0);
  const std::vector<std::pair<std::string, std::string>> digests = {
      {"{disk}", test::Sha256sum(formatted)},
      {"{rescued}", test::Sha256sum(rescued)},
      {"{image}", test::Sha256sum(Sectors(kDisk, 3))},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFileBytes(dir / "drive", std::vector<unsigned char>(kDisk, 0));  // what the drive variable names
    setenv("DISKWRIGHT_DRIVE_A", (dir / "drive").c_str(), 1);
    auto disk = MemoryDisk::Formatted(18);
    const std::vector<unsigned char> original = disk->bytes;
    disk->badSectors = c.badSectors;
    disk->droppedWrites = c.droppedWrites;
    const std::vector<unsigned char> image = Sectors(kDisk, 3);
    WriteFileBytes(dir / "in.img", image);
    TransferState* running = nullptr;
    int reads = 0, writes = 0;
    disk->onRequest = [&](const MemoryDisk::Request& r) {
      (r.write ? writes : reads)++;
      const bool verifying = !r.write && writes > 0;
      const bool now = (c.when == CHUNK_10 && (r.write ? writes : reads) == 10) ||
                       (c.when == LAST_CHUNK && r.position == kDisk - 10240 && (r.write || writes == 0)) ||
                       (c.when == PAST_THE_END && !r.write && r.position == kDisk) ||
                       (c.when == VERIFY_CHUNK_10 && verifying && reads == 10);
      if (now) SignalAndWaitForCancel(c.signal, running);
    };

    Outcome run = RunOnMemoryDrive(disk, dir, c.args, &running);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.errors;
    for (std::string message : c.messages) {
      if (message.find("{dir}") != std::string::npos) message.replace(message.find("{dir}"), 5, dir.path());
      for (const auto& digest : digests)
        if (message.find(digest.first) != std::string::npos)
          message.replace(message.find(digest.first), digest.first.size(), digest.second);
      EXPECT_NE(run.errors.find(message), std::string::npos) << c.name << "\n" << run.errors;
    }
    EXPECT_EQ(run.errors.find("diskwright: done:") != std::string::npos, c.status == 0 || c.status == 3) << c.name;
    const bool cancelShown = run.errors.find("cancelled") != std::string::npos ||
                             run.errors.find("written but not verified") != std::string::npos;
    EXPECT_EQ(cancelShown, c.status > 128) << c.name;

    if (c.args[0] == "/r") {
      const std::string out = dir / c.args[1];
      EXPECT_EQ(FileExists(out), c.imageComplete) << c.name;  // no partial image
      if (c.imageComplete && c.args[1] == "out.img") {
        std::vector<unsigned char> bytes = ReadFileBytes(out);
        ASSERT_EQ(bytes.size(), kDisk + 1024) << c.name;
        EXPECT_TRUE(std::equal(original.begin(), original.end(), bytes.begin())) << c.name;
      }
    } else {
      EXPECT_EQ(disk->bytes == image, c.imageComplete) << c.name;
    }
  }
  unsetenv("DISKWRIGHT_DRIVE_A");
}

// The verify is a read of every sector after the writes; --no-verify leaves
// it out: the device is asked to read nothing.
TEST(Program, NoVerifySkipsTheReadBack) {
  constexpr uint64_t kDisk = 1474560;
  struct Case {
    std::vector<std::string> args;
    uint64_t readBack;
  } cases[] = {
      {{"/w", "in.img", "/f"}, kDisk},
      {{"/w", "in.img", "/f", "/v"}, kDisk},
      {{"/w", "in.img", "/f", "--no-verify"}, 0},
      {{"--no-verify", "/v", "/w", "in.img", "/f"}, kDisk},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFileBytes(dir / "drive", std::vector<unsigned char>(kDisk, 0));
    setenv("DISKWRIGHT_DRIVE_A", (dir / "drive").c_str(), 1);
    auto disk = MemoryDisk::Formatted(18);
    WriteFileBytes(dir / "in.img", Sectors(kDisk, 5));
    Outcome run = RunOnMemoryDrive(disk, dir, c.args);
    EXPECT_EQ(run.status, 0) << run.errors;
    uint64_t read = 0, written = 0;
    for (const auto& r : disk->requests) (r.write ? written : read) += r.bytes;
    EXPECT_EQ(written, kDisk);
    EXPECT_EQ(read, c.readBack) << c.args.back();
  }
  unsetenv("DISKWRIGHT_DRIVE_A");
}

TEST(Program, ACancelledReadKeepsTheImageItWasToReplace) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    WriteFileBytes(dir / "drive", std::vector<unsigned char>(1474560, 0));
    setenv("DISKWRIGHT_DRIVE_A", (dir / "drive").c_str(), 1);
    const std::vector<unsigned char> old = Sectors(737280 + 1024, 9);
    WriteFileBytes(dir / "old.img", old);
    auto disk = MemoryDisk::Formatted(18);
    TransferState* running = nullptr;
    int reads = 0;
    disk->onRequest = [&](const MemoryDisk::Request& r) {
      if (!r.write && ++reads == 10) SignalAndWaitForCancel(signal, running);
    };
    // Yes to the replace question, typed on a terminal.
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(write(master, "y\n", 2), 2);
    Outcome run = RunOnMemoryDrive(disk, dir, {"/r", "old.img", "/f"}, &running, slave);
    close(master);
    close(slave);
    EXPECT_EQ(run.status, 128 + signal) << signal << "\n" << run.errors;
    EXPECT_NE(run.errors.find("Do you want to replace it? [y/N] "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("diskwright: warning: The operation was cancelled\n"), std::string::npos);
    EXPECT_TRUE(ReadFileBytes(dir / "old.img") == old) << signal;
    // Nothing else is left behind: the drive, the old image and the captured stderr.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 3u) << signal;
  }
  unsetenv("DISKWRIGHT_DRIVE_A");
}

// What a terminal would take as a control: C0, DEL and the C1 controls as
// UTF-8 (C2 80 to C2 9F, each a possible CSI), escaped; everything else,
// letters beyond ASCII included, kept.
TEST(Program, ControlCharactersAreEscapedForATerminal) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"plain text", "plain text"},
      {"\x1b[2J", "\\x1b[2J"},
      {"a\x7f\x01\n", "a\\x7f\\x01\\x0a"},
      {"\xc2\x80", "\\u0080"},      // the first C1 control
      {"\xc2\x85", "\\u0085"},      // NEL
      {"\xc2\x9b" "31m", "\\u009b31m"},  // CSI
      {"\xc2\x9f", "\\u009f"},      // the last
      {"\xc2\xa0", "\xc2\xa0"},     // no-break space: a letter
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"end\xc2", "end\xc2"},        // cut short: no control
      {"back\\slash", "back\\\\slash"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeControlCharacters(c.text), c.shown) << c.text;
}

TEST(Program, EachOutcomeHasItsExitStatus) {
  struct Case {
    JobOutcome outcome;
    int status;
    int signal;
  } cases[] = {
      {JobOutcome::Done, 0, 0},        {JobOutcome::DoneWithLosses, 3, 0}, {JobOutcome::Refused, 4, 0},
      {JobOutcome::Failed, 1, 0},      {JobOutcome::Cancelled, 130, SIGINT}, {JobOutcome::Cancelled, 143, SIGTERM},
      {JobOutcome::Cancelled, 129, SIGHUP},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExitStatusFor(c.outcome, c.signal), c.status) << static_cast<int>(c.outcome);
}

TEST(Program, ARefusedLineTouchesNothing) {
  TempDir dir;
  setenv("DISKWRIGHT_DRIVE_A", (dir / "drive").c_str(), 1);
  auto disk = MemoryDisk::Formatted(18);
  Outcome run = RunOnMemoryDrive(disk, dir, {"/r"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors, "diskwright: error: option '/r' needs IMAGE\nTry 'diskwright --help' for more information.\n");
  EXPECT_TRUE(disk->requests.empty());
  EXPECT_EQ(disk->opens, 0);
  unsetenv("DISKWRIGHT_DRIVE_A");
}

// The retries of an emergency read from the command line, and the read of
// only the sectors an earlier one lost, asked on a terminal.
TEST(Program, RetriesAndTheReadOfTheSectorsAnEarlierReadLost) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<uint32_t, int> weak;  // sector: reads that fail before it reads
    int status;
    std::string message;  // expected on stderr
    size_t reads;         // device requests
  } cases[] = {
      {"the default three passes recover a weak sector", {"/r", "x.img", "/e"}, {{100, 3}}, 0,
       "diskwright: done: 1440 kB read from A: ({dir}/drive) into x.img, sha256 ", 2881 + 3},
      // -t N: each unreadable sector read N + 2 times in all, as ddrescue -r N reads it.
      {"/t 2 is one pass too few", {"/r", "x.img", "/e", "/T", "2"}, {{100, 4}}, 3,
       "into x.img with 1 unreadable sectors (map: x.img.map), sha256 ", 2881 + 3},
      {"--retries=0: one pass more", {"/r", "x.img", "/e", "--retries=0"}, {{100, 2}}, 3,
       "into x.img with 1 unreadable sectors (map: x.img.map), sha256 ", 2881 + 1},
      {"--retries 5 after the image", {"/r", "x.img", "--retries", "5", "/e"}, {{100, 6}}, 0,
       "into x.img, sha256 ", 2881 + 6},
      {"-t1: two passes", {"-r", "x.img", "-e", "-t1"}, {{100, 3}}, 3, "with 1 unreadable sectors", 2881 + 2},
      {"a description that reads /t", {"/r", "x.img", "--description=/t", "/e"}, {}, 0, "into x.img, sha256 ", 2881},
      {"no number", {"/r", "x.img", "/e", "/t", "many"}, {}, 2,
       "diskwright: error: invalid number of retries 'many': a whole number from 0 to 99\n"
       "Try 'diskwright --help' for more information.\n", 0},
      {"too many", {"/r", "x.img", "/e", "--retries=100"}, {}, 2, "invalid number of retries '100'", 0},
      {"a value missing", {"/r", "x.img", "/e", "/t"}, {}, 2, "diskwright: error: option '/t' needs N\n", 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFileBytes(dir / "drive", std::vector<unsigned char>(1474560, 0));
    setenv("DISKWRIGHT_DRIVE_A", (dir / "drive").c_str(), 1);
    auto disk = MemoryDisk::Formatted(18);
    disk->weakSectors = c.weak;
    Outcome run = RunOnMemoryDrive(disk, dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.errors;
    std::string message = c.message;
    if (message.find("{dir}") != std::string::npos) message.replace(message.find("{dir}"), 5, dir.path());
    EXPECT_NE(run.errors.find(message), std::string::npos) << c.name << "\n" << run.errors;
    EXPECT_EQ(disk->requests.size(), c.reads) << c.name;
    // The closing line's checksum is of the image as it ended, after the retries.
    if (c.status == 0 || c.status == 3) {
      const std::vector<unsigned char> image = ReadFileBytes(dir / "x.img");
      ASSERT_GE(image.size(), 1474560u) << c.name;
      const std::vector<unsigned char> area(image.begin(), image.begin() + 1474560);
      EXPECT_NE(run.errors.find(", sha256 " + test::Sha256sum(area) + "\n"), std::string::npos) << c.name << run.errors;
      if (c.status == 0) {
        EXPECT_TRUE(area == disk->bytes) << c.name;
      }
    }
  }

  // Two sectors lost by an earlier read; one of them reads now. Each answer
  // typed on a terminal, and none.
  struct Answer {
    const char* name;
    const char* typed;  // nullptr: no terminal
    int status;
    bool merged;        // the image holds the sector read now, the map names only the other
    size_t reads;
    std::vector<std::string> options = {};
  } answers[] = {
      // Eleven sectors read first to know the disk.
      {"y reads only those sectors", "y\n", 3, true, 11 + 2 + 3 * 1},
      {"n, then n to the replace question", "n\nn\n", 4, false, 0},
      {"Enter, and Enter to the replace question", "\n\n", 4, false, 0},
      {"no terminal: refused, naming both options", nullptr, 4, false, 0},
      {"--resume without a terminal", nullptr, 3, true, 11 + 2 + 3 * 1, {"--resume"}},
      {"--resume on a terminal asks nothing", "n\n", 3, true, 11 + 2 + 3 * 1, {"--resume"}},
  };
  for (const Answer& a : answers) {
    TempDir dir;
    WriteFileBytes(dir / "drive", std::vector<unsigned char>(1474560, 0));
    setenv("DISKWRIGHT_DRIVE_B", (dir / "drive").c_str(), 1);  // read again in drive B:
    auto disk = MemoryDisk::Formatted(18);
    std::vector<unsigned char> earlier = disk->bytes;
    std::fill(earlier.begin() + 7 * 512, earlier.begin() + 8 * 512, 0);
    std::fill(earlier.begin() + 2000 * 512, earlier.begin() + 2001 * 512, 0);
    earlier[9 * 512] ^= 0x5A;  // a marker the disk does not have
    WriteFileBytes(dir / "x.img", earlier);
    const std::string map = FormatRescueMap(1474560, {7, 2000}, 0);
    WriteFileBytes(dir / "x.img.map", map.data(), map.size());
    disk->badSectors = {2000};
    int master = -1, slave = -1;
    if (a.typed) {
      ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
      ASSERT_EQ(write(master, a.typed, std::strlen(a.typed)), static_cast<ssize_t>(std::strlen(a.typed)));
    }
    std::vector<std::string> args = {"/r", "x.img", "/e", "/b"};
    args.insert(args.end(), a.options.begin(), a.options.end());
    Outcome run = RunOnMemoryDrive(disk, dir, args, nullptr, slave);
    if (a.typed) {
      close(master);
      close(slave);
    }
    EXPECT_EQ(run.status, a.status) << a.name << "\n" << run.errors;
    const std::string question = "x.img has 2 unreadable sectors from an earlier read. Read only those sectors now?";
    if (!a.options.empty()) {
      EXPECT_NE(run.errors.find(question + " [y/N] yes (--resume)\n"), std::string::npos) << a.name << "\n" << run.errors;
    } else if (a.typed) {
      EXPECT_NE(run.errors.find(question + " [y/N]"), std::string::npos) << a.name << "\n" << run.errors;
    } else {
      EXPECT_EQ(run.errors, "diskwright: " + question + "\ndiskwright: error: Without a terminal nobody answers: "
                            "--resume reads only those sectors, --replace reads the whole disk again\n") << a.name;
    }
    EXPECT_EQ(disk->requests.size(), a.reads) << a.name;
    std::vector<unsigned char> expected = earlier;
    std::string expectedMap = map;
    if (a.merged) {
      std::copy(disk->bytes.begin() + 7 * 512, disk->bytes.begin() + 8 * 512, expected.begin() + 7 * 512);
      RescueMap after;
      ASSERT_EQ(ReadRescueMap(dir / "x.img.map", &after), 0);
      EXPECT_EQ(after.unreadable, std::vector<uint32_t>{2000}) << a.name;
      EXPECT_NE(run.errors.find("into x.img with 1 unreadable sectors (map: x.img.map), sha256 "), std::string::npos) << run.errors;
    } else {
      const std::vector<unsigned char> bytes = ReadFileBytes(dir / "x.img.map");
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), map) << a.name;
    }
    EXPECT_TRUE(ReadFileBytes(dir / "x.img") == expected) << a.name;
    unsetenv("DISKWRIGHT_DRIVE_B");
  }
  unsetenv("DISKWRIGHT_DRIVE_A");
}

TEST(Program, TheProgressLineNamesTheRetryPass) {
  TempDir dir;
  WriteFileBytes(dir / "drive", std::vector<unsigned char>(1474560, 0));
  setenv("DISKWRIGHT_DRIVE_A", (dir / "drive").c_str(), 1);
  auto disk = MemoryDisk::Formatted(18);
  disk->weakSectors = {{100, 2}};
  // The read of the second pass waits until a retry pass's line is out: the
  // job told the first pass's end before this read, and the line names the
  // first pass although the second has begun when the front end shows it.
  bool seen = false;
  disk->onRequest = [&](const MemoryDisk::Request&) {
    if (disk->requests.size() != 2883) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!seen && std::chrono::steady_clock::now() < deadline) {
      const std::vector<unsigned char> bytes = ReadFileBytes(dir / "stderr.txt");
      seen = std::string(bytes.begin(), bytes.end()).find("Retrying 1 unreadable sectors, pass ") !=
             std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  Outcome run = RunOnMemoryDrive(disk, dir, {"/r", "x.img", "/e"});
  EXPECT_TRUE(seen) << run.errors;
  EXPECT_EQ(run.status, 0) << run.errors;
  for (const char* line : {"Retrying 1 unreadable sectors, pass 1 of 4  Progress [100%]  1440 kB copied",
                           "Retrying 1 unreadable sectors, pass 2 of 4  Progress [100%]  1440 kB copied"})
    EXPECT_NE(run.errors.find(line), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("pass 3 of 4"), std::string::npos) << run.errors;
  unsetenv("DISKWRIGHT_DRIVE_A");
}

}  // namespace
}  // namespace dw
