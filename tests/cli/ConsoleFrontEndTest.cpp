// The Linux front end in this process, on an in-memory floppy: exit statuses,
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
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleFrontEnd.h"
#include "MemoryFloppyDevice.h"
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

// Runs the console front end inside the test process, with only the floppy device replaced by one
// in memory. A test keeps a shared pointer to the disk, so it can plant bad sectors or dropped
// writes, hook each request and look at the bytes afterwards. RunOnMemoryDrive redirects the
// standard streams and the working directory around Run and returns the exit status with the
// captured stderr. To cancel at a chosen point, the disk's request hook calls
// SignalAndWaitForCancel, which holds up the request until the front end has taken note of the
// signal.
class MemoryDriveFrontEnd : public ConsoleFrontEnd {
 public:
  explicit MemoryDriveFrontEnd(std::shared_ptr<MemoryDisk> disk) : disk_(std::move(disk)) {}
  // The drive name is ignored. Each device made here shares the one disk, so what one writes
  // another can read.
  std::unique_ptr<FloppyDevice> CreateDevice(const std::string&) override {
    return std::make_unique<MemoryFloppyDevice>(disk_);
  }

 private:
  std::shared_ptr<MemoryDisk> disk_;
};

struct Outcome {
  // Stays -1 unless Run returns a status.
  int status = -1;
  std::string errors;
};

// Runs a front end on the in-memory `disk` in `dir`, with stderr in a file
// and stdin from `input` (/dev/null when -1); *running points at the front
// end while it runs.
Outcome RunOnMemoryDrive(std::shared_ptr<MemoryDisk> disk, const TempDir& dir, std::vector<std::string> args,
                         ConsoleFrontEnd** running = nullptr, int input = -1) {
  // The cancel signals as a foreground job has them: the front end keeps an
  // ignored one ignored, and a runner started in the background passes
  // SIGINT on ignored.
  for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
  // Text still buffered goes to the real stderr, not into the file that replaces it below.
  std::fflush(stderr);
  // The cases name images by relative paths such as out.img, which must land in the temporary
  // folder. The working directory belongs to the whole process and is put back at the end.
  const std::filesystem::path savedDir = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const int savedErr = dup(STDERR_FILENO), savedIn = dup(STDIN_FILENO);
  const int err = open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // A duplicate, so the closing loop below releases this function's own descriptor and the
  // caller's `input` stays open for the caller to close.
  const int in = input >= 0 ? dup(input) : open("/dev/null", O_RDONLY);
  dup2(err, STDERR_FILENO);
  dup2(in, STDIN_FILENO);
  args.insert(args.begin(), "diskwright");
  Outcome outcome;
  {
    MemoryDriveFrontEnd frontEnd(std::move(disk));  // sees the terminal, or none, on stdin
    if (running) *running = &frontEnd;
    outcome.status = frontEnd.Run(args);
    // Cleared before the front end is destroyed, so the caller's pointer doesn't outlive the
    // object.
    if (running) *running = nullptr;
  }
  // Comes before stderr is restored; otherwise buffered messages would miss the file that is read
  // back below.
  std::fflush(stderr);
  dup2(savedErr, STDERR_FILENO);
  dup2(savedIn, STDIN_FILENO);
  for (int fd : {savedErr, savedIn, err, in}) close(fd);
  std::filesystem::current_path(savedDir);
  std::vector<unsigned char> bytes = ReadFileBytes(dir / "stderr.txt");
  outcome.errors.assign(bytes.begin(), bytes.end());
  return outcome;
}

// Makes the drive busy until the front end has passed the cancel on.
void SignalAndWaitForCancel(int signal, ConsoleFrontEnd* const& running) {
  // Sent to the process as a whole, as a signal from outside would be, so the front end's own
  // handling is exercised.
  kill(getpid(), signal);
  // The limit lets a case whose cancel doesn't arrive go on and fail its checks, where it would
  // otherwise hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (running && !running->Transfer().cancel && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::vector<unsigned char> Sectors(size_t bytes, unsigned seed) {
  std::vector<unsigned char> data(bytes);
  // 512 * 7 is a multiple of 256, so without the i / 512 term the sectors would be identical and a
  // misplaced one would go unseen. With seed 3, sector 0 starts with 3 and sector 1 with 4; the
  // pattern repeats after 256 sectors.
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>((i * 7 + seed + i / 512) & 0xFF);
  return data;
}

TEST(ConsoleFrontEnd, StatusesSignalsAndVerify) {
  // 80 cylinders * 2 heads * 18 sectors * 512 bytes.
  constexpr uint64_t kDisk = 1474560;
  // The moment the signal is sent, recognised in the request hook below by counting requests or by
  // their position.
  enum When { NEVER, CHUNK_10, LAST_CHUNK, PAST_THE_END, VERIFY_CHUNK_10 };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int signal;  // sent to this process at `when`
    When when;
    // Sector numbers counted from 0 over the disk, with 36 to a cylinder. The messages count
    // sectors from 1 within a track: 100 = 2 * 36 + 18 + 10 is cylinder 2, head 1, sector 11, and
    // 2879 is cylinder 79, head 1, sector 18.
    std::set<uint32_t> badSectors, droppedWrites;
    int status;
    // {dir}, {disk}, {rescued} and {image} are replaced before the comparison, as the folder
    // differs from run to run and the digests are worked out below.
    std::vector<std::string> messages;  // each expected on stderr
    bool imageComplete;                 // /r: the image holds the disk; /w: the disk holds the image
  } cases[] = {
      {"done read", {"/r", "out.img", "/f"}, 0, NEVER, {}, {}, 0,
       {"diskwright: done: 1440 kB read from A: ({dir}/drive) into out.img, sha256 {disk}\n"}, true},
      {"failed read", {"/r", "out.img", "/f"}, 0, NEVER, {100}, {}, 1,
       {"diskwright: error: Failed to read sector on floppy disk A: ({dir}/drive): Too many open files in system "
        "(error: 23).\nThe disk is probably bad and should be replaced.\n"}, false},
      {"emergency read with an unreadable sector", {"/r", "rescue.img", "/f", "/e"}, 0, NEVER, {100}, {}, 3,
       {"diskwright: note: Unreadable sectors saved as zeros: 1 (cylinder/head/sector: 2/1/11)\n",
        "diskwright: done: 1440 kB read from A: ({dir}/drive) into rescue.img, sha256 {rescued}\n"},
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
      {"SIGTERM during the last chunk of a write that verifies", {"/w", "in.img", "/f"}, SIGTERM, LAST_CHUNK, {},
       {}, 143, {"diskwright: warning: The operation was cancelled\n"}, true},
      {"SIGTERM during a write", {"/w", "in.img", "/f"}, SIGTERM, CHUNK_10, {}, {}, 143,
       {"diskwright: warning: The operation was cancelled\n"}, false},
      {"done write, verified", {"/w", "in.img", "/f", "/v"}, 0, NEVER, {}, {}, 0,
       {"Verifying floppy (1440 kB)  Progress [100%]  1440 kB copied",
        "diskwright: done: 1440 kB written to A: ({dir}/drive) from in.img and verified, sha256 {image}\n"},
       true},
      {"done write, verified by default", {"/w", "in.img", "/f"}, 0, NEVER, {}, {}, 0,
       {"Verifying floppy (1440 kB)  Progress [100%]  1440 kB copied",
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
       {"diskwright: warning: The operation was cancelled\n"}, true},
  };
  // The values the closing lines must give: the disk as read, as an
  // emergency read saves it, and the image written.
  const std::vector<unsigned char> formatted = MemoryDisk::Formatted(18)->bytes;
  std::vector<unsigned char> rescued = formatted;
  // Sector 100, bytes 51200 to 51711, is the one the emergency case makes unreadable; the rescue
  // image holds zeros there.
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
    // A new disk for each case, since the write cases change its contents.
    auto disk = MemoryDisk::Formatted(18);
    const std::vector<unsigned char> original = disk->bytes;
    disk->badSectors = c.badSectors;
    disk->droppedWrites = c.droppedWrites;
    // Size and seed must match those behind the {image} digest above.
    const std::vector<unsigned char> image = Sectors(kDisk, 3);
    WriteFileBytes(dir / "in.img", image);
    ConsoleFrontEnd* running = nullptr;
    int reads = 0, writes = 0;
    // Called for each device request. It captures `running` by reference because the pointer is
    // filled in only once RunOnMemoryDrive has built the front end.
    disk->onRequest = [&](const MemoryDisk::Request& r) {
      (r.write ? writes : reads)++;
      // A write job reads nothing until its verify, so a read after a write belongs to the verify.
      const bool verifying = !r.write && writes > 0;
      // CHUNK_10 is the tenth request of its own kind. LAST_CHUNK is the request 10240 bytes
      // before the end; the writes == 0 test keeps the verify's read at that position from setting
      // it off again. PAST_THE_END is a read that starts right at the end of the disk, after the
      // data has been read.
      const bool now = (c.when == CHUNK_10 && (r.write ? writes : reads) == 10) ||
                       (c.when == LAST_CHUNK && r.position == kDisk - 10240 && (r.write || writes == 0)) ||
                       (c.when == PAST_THE_END && !r.write && r.position == kDisk) ||
                       (c.when == VERIFY_CHUNK_10 && verifying && reads == 10);
      if (now) SignalAndWaitForCancel(c.signal, running);
    };

    Outcome run = RunOnMemoryDrive(disk, dir, c.args, &running);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.errors;
    // A copy, because the placeholders are replaced in it.
    for (std::string message : c.messages) {
      if (message.find("{dir}") != std::string::npos) message.replace(message.find("{dir}"), 5, dir.path());
      for (const auto& digest : digests)
        if (message.find(digest.first) != std::string::npos)
          message.replace(message.find(digest.first), digest.first.size(), digest.second);
      EXPECT_NE(run.errors.find(message), std::string::npos) << c.name << "\n" << run.errors;
    }
    // The closing line must appear for status 0 and 3 and for no other, since an emergency read
    // with losses still finishes.
    EXPECT_EQ(run.errors.find("diskwright: done:") != std::string::npos, c.status == 0 || c.status == 3) << c.name;
    // Cancelled runs end with 128 plus the signal number: 129, 130 or 143.
    EXPECT_EQ(run.errors.find("cancelled") != std::string::npos, c.status > 128) << c.name;

    // Still the job switch: RunOnMemoryDrive took the arguments by value, so the program name was
    // put in front of its own copy only.
    if (c.args[0] == "/r") {
      const std::string out = dir / c.args[1];
      EXPECT_EQ(FileExists(out), c.imageComplete) << c.name;  // no partial image
      // The .imz images are left out, and so is rescue.img, whose zeroed sector differs from the
      // original disk.
      if (c.imageComplete && c.args[1] == "out.img") {
        std::vector<unsigned char> bytes = ReadFileBytes(out);
        // The image file is 1024 bytes longer than the disk, with the disk's contents first.
        // Stopping here on a wrong size also keeps the comparison below from running past the end
        // of a short file.
        ASSERT_EQ(bytes.size(), kDisk + 1024) << c.name;
        EXPECT_TRUE(std::equal(original.begin(), original.end(), bytes.begin())) << c.name;
      }
    } else {
      // Tells whether the write reached the whole disk, whatever the exit status: a cancel during
      // the verify gives 129 with the disk complete.
      EXPECT_EQ(disk->bytes == image, c.imageComplete) << c.name;
    }
  }
  unsetenv("DISKWRIGHT_DRIVE_A");
}

// The verify is a read of every sector after the writes; --no-verify leaves
// it out: the device is asked to read nothing.
TEST(ConsoleFrontEnd, NoVerifySkipsTheReadBack) {
  constexpr uint64_t kDisk = 1474560;
  struct Case {
    std::vector<std::string> args;
    // Bytes the device must be asked to read. In the last case /v comes after --no-verify and the
    // verify takes place.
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
    // Adds up request sizes by direction, so the check doesn't depend on how the transfer is cut
    // into chunks.
    for (const auto& r : disk->requests) (r.write ? written : read) += r.bytes;
    EXPECT_EQ(written, kDisk);
    EXPECT_EQ(read, c.readBack) << c.args.back();
  }
  unsetenv("DISKWRIGHT_DRIVE_A");
}

TEST(ConsoleFrontEnd, ACancelledReadKeepsTheImageItWasToReplace) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    WriteFileBytes(dir / "drive", std::vector<unsigned char>(1474560, 0));
    setenv("DISKWRIGHT_DRIVE_A", (dir / "drive").c_str(), 1);
    // Differs from the disk in both size and pattern, so even a partly replaced image would show.
    const std::vector<unsigned char> old = Sectors(737280 + 1024, 9);
    WriteFileBytes(dir / "old.img", old);
    auto disk = MemoryDisk::Formatted(18);
    ConsoleFrontEnd* running = nullptr;
    int reads = 0;
    disk->onRequest = [&](const MemoryDisk::Request& r) {
      if (!r.write && ++reads == 10) SignalAndWaitForCancel(signal, running);
    };
    // Yes to the replace question, typed on a terminal.
    int master = -1, slave = -1;
    // The replace question needs a terminal on stdin, which the pseudo-terminal's slave end
    // provides.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // Typed ahead: the answer waits in the terminal until the front end asks.
    ASSERT_EQ(write(master, "y\n", 2), 2);
    Outcome run = RunOnMemoryDrive(disk, dir, {"/r", "old.img", "/f"}, &running, slave);
    // Kept open until the run is over, because closing the master end would hang up the terminal
    // the front end reads from.
    close(master);
    close(slave);
    EXPECT_EQ(run.status, 128 + signal) << signal << "\n" << run.errors;
    EXPECT_NE(run.errors.find("Do you want to replace it? [y/N] "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("diskwright: warning: The operation was cancelled\n"), std::string::npos);
    // The old image must survive byte for byte even though the user agreed to replace it: the
    // replacement may take effect only when the read completes.
    EXPECT_TRUE(ReadFileBytes(dir / "old.img") == old) << signal;
    // Nothing else is left behind: the drive, the old image and the captured stderr.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 3u) << signal;
  }
  unsetenv("DISKWRIGHT_DRIVE_A");
}

TEST(ConsoleFrontEnd, EachOutcomeHasItsExitStatus) {
  struct Case {
    JobOutcome outcome;
    int status;
    // Matters only for Cancelled, where the status is 128 plus this number, such as 128 + 2 for
    // SIGINT; the other outcomes pass 0.
    int signal;
  } cases[] = {
      {JobOutcome::Done, 0, 0},        {JobOutcome::DoneWithLosses, 3, 0}, {JobOutcome::Refused, 4, 0},
      {JobOutcome::Failed, 1, 0},      {JobOutcome::Cancelled, 130, SIGINT}, {JobOutcome::Cancelled, 143, SIGTERM},
      {JobOutcome::Cancelled, 129, SIGHUP},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExitStatusFor(c.outcome, c.signal), c.status) << static_cast<int>(c.outcome);
}

// The variable names a drive file that is never created here, and the line is refused for its
// missing image name. The whole of stderr is compared, so an extra message would fail the test.
TEST(ConsoleFrontEnd, ARefusedLineTouchesNothing) {
  TempDir dir;
  setenv("DISKWRIGHT_DRIVE_A", (dir / "drive").c_str(), 1);
  auto disk = MemoryDisk::Formatted(18);
  Outcome run = RunOnMemoryDrive(disk, dir, {"/r"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors, "diskwright: option '/r' needs IMAGE\nTry 'diskwright --help' for more information.\n");
  EXPECT_TRUE(disk->requests.empty());
  // No device was even opened, which the empty request list alone would not show.
  EXPECT_EQ(disk->opens, 0);
  unsetenv("DISKWRIGHT_DRIVE_A");
}

}  // namespace
}  // namespace dw
