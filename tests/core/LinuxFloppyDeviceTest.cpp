// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "LinuxFloppyDevice.h"
#include "TempDir.h"

namespace dw {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Exercises the Linux drive class on ordinary files the size of floppy disks, so no real drive is
// needed. A drive text is first turned into a path: an assigned device wins, then the environment
// variable, then the built-in /dev/fd name. A device made from a path is then opened, queried,
// read or written, and closed. Variables and assignments outlive a test, so the tests that set
// them also take them back.
TEST(LinuxFloppyDevice, DriveTextsMapToDevicesOrTheirOverrides) {
  unsetenv("DISKWRIGHT_DRIVE_A");
  unsetenv("DISKWRIGHT_DRIVE_B");
  EXPECT_EQ(LinuxFloppyDevice::PathForDrive("A:"), "/dev/fd0");
  EXPECT_EQ(LinuxFloppyDevice::PathForDrive("b:"), "/dev/fd1");
  setenv("DISKWRIGHT_DRIVE_B", "/tmp/virtual.img", 1);
  EXPECT_EQ(LinuxFloppyDevice::PathForDrive("B:"), "/tmp/virtual.img");
  EXPECT_EQ(LinuxFloppyDevice::PathForDrive("A:"), "/dev/fd0");
  unsetenv("DISKWRIGHT_DRIVE_B");
}

TEST(LinuxFloppyDevice, AnAssignedDeviceGoesBeforeTheVariableUntilGivenBack) {
  setenv("DISKWRIGHT_DRIVE_A", "/tmp/virtual.img", 1);
  // Assigned in lower case and looked up in upper case: both must reach the same drive.
  LinuxFloppyDevice::AssignDrive("a:", "/dev/sdb");
  EXPECT_EQ(LinuxFloppyDevice::PathForDrive("A:"), "/dev/sdb");
  EXPECT_EQ(LinuxFloppyDevice::PathForDrive("B:"), "/dev/fd1");
  // An empty path removes the assignment, and the variable set above counts again.
  LinuxFloppyDevice::AssignDrive("A:", "");
  EXPECT_EQ(LinuxFloppyDevice::PathForDrive("A:"), "/tmp/virtual.img");
  unsetenv("DISKWRIGHT_DRIVE_A");
}

TEST(LinuxFloppyDevice, VirtualFloppySizeGivesTheGeometry) {
  TempDir dir;
  // Sectors per track are the size divided by 160 tracks * 512 bytes, so 737280 / 81920 = 9.
  // 1228800 would divide evenly to 15 but is refused, so only known sizes pass.
  struct Case {
    size_t bytes;
    int result, sectors;
  } cases[] = {{737280, 0, 9}, {1474560, 0, 18}, {1720320, 0, 21}, {1228800, -1, 0}, {0, -1, 0}};
  for (const Case& c : cases) {
    const std::string path = dir / "disk.img";
    WriteFileBytes(path, std::vector<unsigned char>(c.bytes, 0));
    LinuxFloppyDevice device(path);
    DeviceError error;
    ASSERT_EQ(device.Open(DeviceAccess::Read, &error), 0);
    int sectors = 0;
    EXPECT_EQ(device.QuerySectorsPerTrack(&sectors), c.result) << c.bytes;
    EXPECT_EQ(sectors, c.sectors) << c.bytes;
    device.Close();
  }
}

TEST(LinuxFloppyDevice, PositionedTransfersStayInsideTheMedium) {
  TempDir dir;
  const std::string path = dir / "disk.img";
  WriteFileBytes(path, std::vector<unsigned char>(737280, 0));
  LinuxFloppyDevice device(path);
  DeviceError error;
  ASSERT_EQ(device.Open(DeviceAccess::Write, &error), 0);
  std::vector<unsigned char> chunk(10240, 0xAB);
  EXPECT_EQ(device.WriteChunk(20480, chunk.data(), 10240, &error), 0);
  // Starts 512 bytes before the end and asks for 1024, so half would fit. The whole request is
  // refused, and the size check at the end shows that the file has not grown.
  EXPECT_EQ(device.WriteChunk(737280 - 512, chunk.data(), 1024, &error), -1);  // would grow the file
  EXPECT_FALSE(error.writeProtected);
  std::vector<unsigned char> back(10240);
  EXPECT_EQ(device.ReadChunk(20480, back.data(), 10240, &error), 0);
  EXPECT_EQ(back, chunk);
  EXPECT_EQ(device.ReadChunk(737280, back.data(), 10240, &error), -1);  // past the end
  device.Close();
  EXPECT_EQ(ReadFileBytes(path).size(), 737280u);
}

TEST(LinuxFloppyDevice, ReadOnlyMediumIsWriteProtectedNotAGenericError) {
  // A virtual floppy without write permission is a write-protected disk,
  // for root too (the mode decides, not the open).
  TempDir dir;
  const std::string path = dir / "disk.img";
  WriteFileBytes(path, std::vector<unsigned char>(1474560, 0));
  chmod(path.c_str(), 0444);
  LinuxFloppyDevice device(path);
  DeviceError error;
  EXPECT_EQ(device.Open(DeviceAccess::Write, &error), -1);
  EXPECT_TRUE(error.writeProtected);
  // The same object can be opened for reading after its failed open for writing.
  EXPECT_EQ(device.Open(DeviceAccess::Read, &error), 0);
  device.Close();
  LinuxFloppyDevice missing(dir / "none.img");
  EXPECT_EQ(missing.Open(DeviceAccess::Write, &error), -1);
  // The error object was last seen with writeProtected true, so this holds only if a later Open
  // has cleared it.
  EXPECT_FALSE(error.writeProtected);
}

TEST(LinuxFloppyDevice, OnlyAReadOnlyMediumCountsAsWriteProtected) {
  EXPECT_TRUE(IsWriteProtectErrno(EROFS));
  // A user without the right to open the drive has no write-protected disk.
  EXPECT_FALSE(IsWriteProtectErrno(EACCES));
  EXPECT_FALSE(IsWriteProtectErrno(EPERM));
  EXPECT_FALSE(IsWriteProtectErrno(EIO));
}

}  // namespace
}  // namespace dw
