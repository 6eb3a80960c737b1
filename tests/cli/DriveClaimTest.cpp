// SPDX-License-Identifier: MIT
// Which paths name the drive itself: device nodes made for the test (they are
// only looked at, never opened).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "DriveLock.h"
#include "TempDir.h"

namespace dw {
namespace {

TEST(DriveClaim, NodesOfOneDriveAreTheSameDrive) {
  test::TempDir dir;
  struct Node {
    const char* name;
    unsigned major, minor;
  } nodes[] = {
      {"fd0", 2, 0}, {"fd0u1440", 2, 28}, {"fd0u1680", 2, 44}, {"fd1", 2, 1},
      {"fd4", 2, 128}, {"sda", 8, 0}, {"sda-again", 8, 0}, {"sda1", 8, 1},
  };
  for (const Node& n : nodes) {
    if (mknod((dir / n.name).c_str(), S_IFBLK | 0600, makedev(n.major, n.minor)) != 0)
      GTEST_SKIP() << "cannot make device nodes here (needs root and a file system that allows them)";
  }
  struct Case {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"fd0", "fd0", true},       {"fd0", "fd0u1440", true},  {"fd0u1680", "fd0u1440", true},
      {"fd0", "fd1", false},      {"fd0", "fd4", false},      {"sda", "sda-again", true},
      {"sda", "sda1", false},     {"fd0", "sda", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSameDriveFile(dir / c.a, dir / c.b), c.same) << c.a << " " << c.b;
}

// A shared claim taken on an open image holds after that descriptor is
// closed, until Release: another job cannot take the file as its drive
// meanwhile (flock's own answer, from a descriptor of its own).
TEST(DriveClaim, ASharedClaimOnAnOpenFileOutlivesItsDescriptor) {
  test::TempDir dir;
  const std::string image = dir / "x.img";
  const int made = open(image.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(made, 0);
  close(made);
  auto takenExclusively = [&image] {
    const int other = open(image.c_str(), O_RDONLY);
    const bool taken = flock(other, LOCK_EX | LOCK_NB) == 0;
    close(other);
    return taken;
  };
  DriveLock lock;
  const int fd = open(image.c_str(), O_RDONLY);
  ASSERT_EQ(lock.AcquireShared(fd), DriveLock::LOCKED);
  close(fd);
  EXPECT_FALSE(takenExclusively());
  DriveLock drive;
  EXPECT_EQ(drive.Acquire(image), DriveLock::BUSY);
  lock.Release();
  EXPECT_TRUE(takenExclusively());
}

}  // namespace
}  // namespace dw
