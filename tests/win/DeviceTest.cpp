// SPDX-License-Identifier: MIT
// The two Windows device paths through the seam of their Win32 calls: the
// exact call sequences, blocks and codes, and whole jobs on a fake disk.
// The real program's NT path runs end to end under Wine (app_nt_device); the
// 9x path's own code also runs on Wine's VWIN32 (vwin32_e2e).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FakeDeviceApi.h"
#include "Jobs.h"
#include "Messages.h"
#include "RecordingOwner.h"
#include "WinFloppyDevice.h"
#include "WinPlatformFlags.h"

namespace dw {
namespace test {
namespace {

// The platform flags for one test; Wine off unless asked for.
struct PlatformScope {
  explicit PlatformScope(uint32_t ntMajor, int32_t wine = 0)
      : savedMajor(g_nNtMajorVersion), savedWine(g_bRunningOnWine) {
    g_nNtMajorVersion = ntMajor;
    g_bRunningOnWine = wine;
  }
  ~PlatformScope() {
    g_nNtMajorVersion = savedMajor;
    g_bRunningOnWine = savedWine;
  }
  uint32_t savedMajor;
  int32_t savedWine;
};

std::string TempPath(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  return std::string(dir) + name;
}

// ---- choice of path --------------------------------------------------------

// Under Wine the NT path, whatever Windows version Wine reports: its VWIN32
// reports disk transfers done without moving a byte.
TEST(DevicePathChoice, NtMajorVersionOrWineSelectsThePath) {
  struct Case {
    uint32_t ntMajor;
    int32_t wine;
    const char* openedPath;
  } cases[] = {{0, 0, "\\\\.\\vwin32"}, {4, 0, "\\\\.\\A:"}, {5, 0, "\\\\.\\A:"},
               {6, 0, "\\\\.\\A:"},    {0, 1, "\\\\.\\A:"},    {5, 1, "\\\\.\\A:"}};
  for (const Case& c : cases) {
    PlatformScope platform(c.ntMajor, c.wine);
    FakeDeviceApi api;
    auto device = CreateFloppyDeviceOn("A:", api);
    ASSERT_EQ(device->Open(DeviceAccess::Read, nullptr), 0);
    device->Close();
    ASSERT_EQ(api.calls.size(), 2u);
    EXPECT_EQ(api.calls[0].path, c.openedPath) << "NT major " << c.ntMajor << ", Wine " << c.wine;
  }
}

// The family detection of this run: wine-run sets the program's Windows
// version; Wine is found whatever version it reports.
TEST(DevicePathChoice, DetectWindowsFamilyMatchesTheSystem) {
  const char* expected = std::getenv("DW_EXPECT_NT_MAJOR");
  if (!expected) GTEST_SKIP() << "DW_EXPECT_NT_MAJOR not set";
  PlatformScope restore(0);
  DetectWindowsFamily();
  EXPECT_EQ(g_nNtMajorVersion, static_cast<uint32_t>(std::atoi(expected)));
  const char* me = std::getenv("DW_EXPECT_WINDOWS_ME");
  EXPECT_EQ(g_bWindowsMe, me ? std::atoi(me) : 0);
  EXPECT_EQ(g_bRunningOnWine, 1);
  EXPECT_TRUE(UsesNtDevicePath());
}

// ---- NT path ----------------------------------------------------------------

TEST(NtDevice, OpensTheDrivePathWithTheJobsAccess) {
  struct Case {
    const char* drive;
    DeviceAccess access;
    const char* path;
    DWORD desired;
  } cases[] = {
      {"A:", DeviceAccess::Read, "\\\\.\\A:", GENERIC_READ},
      {"A:", DeviceAccess::Write, "\\\\.\\A:", GENERIC_WRITE},
      {"b:", DeviceAccess::Read, "\\\\.\\b:", GENERIC_READ},
      {"B:", DeviceAccess::Write, "\\\\.\\B:", GENERIC_WRITE},
  };
  for (const Case& c : cases) {
    FakeDeviceApi api;
    NtFloppyDevice device(c.drive, api);
    ASSERT_EQ(device.Open(c.access, nullptr), 0);
    const DeviceCall& open = api.calls.at(0);
    EXPECT_EQ(open.path, c.path);
    EXPECT_EQ(open.access, c.desired);
    EXPECT_EQ(open.share, static_cast<DWORD>(FILE_SHARE_READ));
    EXPECT_EQ(open.disposition, static_cast<DWORD>(OPEN_EXISTING));
    EXPECT_EQ(open.flags, 0u);
  }
}

TEST(NtDevice, OpenFailureReportsTheLastError) {
  FakeDeviceApi api;
  api.failOpen = true;
  NtFloppyDevice device("A:", api);
  DeviceError error;
  EXPECT_EQ(device.Open(DeviceAccess::Read, &error), -1);
  EXPECT_EQ(error.code, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
  device.Close();  // nothing to close
  EXPECT_EQ(api.calls.size(), 1u);
}

// A geometry request that succeeds is used whatever it says, and the medium's
// size is not asked.
TEST(NtDevice, GeometryIsTheDriveGeometryRequest) {
  for (int spt : {9, 18, 21, 15}) {
    FakeDeviceApi api(1474560, spt);
    NtFloppyDevice device("A:", api);
    ASSERT_EQ(device.Open(DeviceAccess::Read, nullptr), 0);
    int sectors = 0;
    ASSERT_EQ(device.QuerySectorsPerTrack(&sectors), 0);
    EXPECT_EQ(sectors, spt);
    ASSERT_EQ(api.calls.size(), 2u);
    const DeviceCall& call = api.calls.at(1);
    EXPECT_EQ(call.code, 0x70000u);
    EXPECT_TRUE(call.inIsNull);
    EXPECT_EQ(call.inSize, 0u);
    EXPECT_EQ(call.outSize, 24u);
  }
}

// A device without the geometry request (error 50 under Wine's drive mapping,
// 1 from some drivers) is known by its medium's size: exactly one of the
// three sizes, else the query fails. Other errors fail at once.
TEST(NtDevice, WithoutTheGeometryRequestTheMediumsSizeDecides) {
  struct Case {
    DWORD geometryError;
    uint32_t diskBytes;
    bool sizeFails;  // GetFileSizeEx fails: the end is found by seeking
    bool seekFails;
    int result;
    int sectors;
  } cases[] = {
      {50, 737280, false, false, 0, 9},       {50, 1474560, false, false, 0, 18},
      {50, 1720320, false, false, 0, 21},     {1, 1474560, false, false, 0, 18},
      {50, 1474560, true, false, 0, 18},      {1, 737280, true, false, 0, 9},
      {50, 1474560 + 512, false, false, -1, 0}, {50, 1474560 - 512, false, false, -1, 0},
      {50, 0, false, false, -1, 0},           {50, 2949120, false, false, -1, 0},
      {50, 1228800, false, false, -1, 0},     {50, 1474560, true, true, -1, 0},
      {ERROR_NOT_READY, 1474560, false, false, -1, 0}, {ERROR_CRC, 1474560, false, false, -1, 0},
  };
  for (const Case& c : cases) {
    FakeDeviceApi api(c.diskBytes);
    api.failControl = true;
    api.controlError = c.geometryError;
    api.failSize = c.sizeFails;
    api.failSeek = c.seekFails;
    NtFloppyDevice device("A:", api);
    ASSERT_EQ(device.Open(DeviceAccess::Read, nullptr), 0);
    int sectors = 0;
    EXPECT_EQ(device.QuerySectorsPerTrack(&sectors), c.result) << c.geometryError << " " << c.diskBytes;
    if (c.result == 0) {
      EXPECT_EQ(sectors, c.sectors) << c.diskBytes;
    }
    // The only control request is the geometry request (never the
    // media-type requests), and the handle is left at the start.
    bool askedSize = false;
    for (const DeviceCall& call : api.calls) {
      if (call.function == "DeviceIoControl") {
        EXPECT_EQ(call.code, 0x70000u);
      }
      askedSize |= call.function == "GetFileSizeEx";
    }
    EXPECT_EQ(askedSize, c.geometryError == 50 || c.geometryError == 1) << c.geometryError;
    if (!c.seekFails) {
      EXPECT_EQ(api.ntPosition, 0u);
    }
  }
}

// Without GetFileSizeEx the end is found by seeking, and the handle goes back
// to the start before the first transfer.
TEST(NtDevice, TheSizeBySeekingReturnsToTheStart) {
  FakeDeviceApi api(1720320);
  api.failControl = true;
  api.failSize = true;
  NtFloppyDevice device("A:", api);
  ASSERT_EQ(device.Open(DeviceAccess::Read, nullptr), 0);
  int sectors = 0;
  ASSERT_EQ(device.QuerySectorsPerTrack(&sectors), 0);
  EXPECT_EQ(sectors, 21);
  ASSERT_EQ(api.calls.size(), 5u);
  EXPECT_EQ(api.calls[3].function, "SetFilePointerEx");
  EXPECT_EQ(api.calls[3].method, static_cast<DWORD>(FILE_END));
  EXPECT_EQ(api.calls[3].distance, 0);
  EXPECT_EQ(api.calls[4].function, "SetFilePointerEx");
  EXPECT_EQ(api.calls[4].method, static_cast<DWORD>(FILE_BEGIN));
  EXPECT_EQ(api.calls[4].distance, 0);
  std::vector<unsigned char> chunk(10240);
  DeviceError error;
  ASSERT_EQ(device.ReadChunk(0, chunk.data(), 10240, &error), 0);
  EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), api.disk.begin()));
}

// Every transfer happens at the position it is given, whatever the one
// before it did to the handle.
TEST(NtDevice, TransfersAreAtTheirOwnPositionsAndReportErrors) {
  FakeDeviceApi api;
  api.failNtErrorAt = 3;
  api.ntError = 19;
  NtFloppyDevice device("A:", api);
  ASSERT_EQ(device.Open(DeviceAccess::Write, nullptr), 0);
  std::vector<unsigned char> chunk(10240, 0x5A);
  DeviceError error;
  const std::vector<unsigned char> before = api.disk;
  EXPECT_EQ(device.WriteChunk(20 * 512, chunk.data(), 10240, &error), 0);
  EXPECT_EQ(device.WriteChunk(999 * 512, chunk.data(), 1024, &error), 0);
  EXPECT_EQ(device.WriteChunk(11264, chunk.data(), 10240, &error), -1);
  EXPECT_EQ(error.code, 19u);
  EXPECT_TRUE(error.writeProtected);
  std::vector<unsigned char> expected = before;
  std::fill(expected.begin() + 20 * 512, expected.begin() + 40 * 512, 0x5A);
  std::fill(expected.begin() + 999 * 512, expected.begin() + 1001 * 512, 0x5A);
  EXPECT_TRUE(api.disk == expected);

  FakeDeviceApi other;
  other.failNtErrorAt = 1;
  other.ntError = ERROR_CRC;
  NtFloppyDevice reader("A:", other);
  ASSERT_EQ(reader.Open(DeviceAccess::Read, nullptr), 0);
  EXPECT_EQ(reader.ReadChunk(0, chunk.data(), 10240, &error), -1);
  EXPECT_EQ(error.code, static_cast<uint32_t>(ERROR_CRC));
  EXPECT_FALSE(error.writeProtected);
}

// A failed read leaves the handle where it was; the next read still gets the
// sectors it asks for, in both directions.
TEST(NtDevice, AFailedSectorNeitherStallsNorShiftsTheNextTransfer) {
  FakeDeviceApi api;
  api.badSectors = {1000};
  NtFloppyDevice device("A:", api);
  ASSERT_EQ(device.Open(DeviceAccess::Read, nullptr), 0);
  std::vector<unsigned char> sector(512);
  DeviceError error;
  EXPECT_EQ(device.ReadChunk(1000 * 512, sector.data(), 512, &error), -1);
  EXPECT_EQ(error.code, static_cast<uint32_t>(ERROR_CRC));
  for (uint32_t at : {1001u, 1500u, 2u, 2879u}) {
    ASSERT_EQ(device.ReadChunk(at * 512ull, sector.data(), 512, &error), 0) << at;
    EXPECT_TRUE(std::equal(sector.begin(), sector.end(), api.disk.begin() + at * 512)) << at;
  }
}

TEST(NtDevice, CloseIsSafeTwice) {
  FakeDeviceApi api;
  {
    NtFloppyDevice device("A:", api);
    ASSERT_EQ(device.Open(DeviceAccess::Read, nullptr), 0);
    device.Close();
    device.Close();
  }
  EXPECT_EQ(api.openHandles, 0);
  EXPECT_EQ(api.calls.size(), 2u);
}

// ---- 9x path ---------------------------------------------------------------

TEST(Win9xDevice, DriveNumbers) {
  struct Case {
    const char* drive;
    int number;
  } cases[] = {{"A:", 1}, {"a:", 1}, {"B:", 2}, {"b:", 2}, {"C:", 1}, {"", 1}, {"B", 1}};
  for (const Case& c : cases) EXPECT_EQ(DosDriveNumber(c.drive), c.number) << c.drive;
}

TEST(Win9xDevice, OpensVwin32WithTheJobsAccess) {
  for (DeviceAccess access : {DeviceAccess::Read, DeviceAccess::Write}) {
    FakeDeviceApi api;
    Win9xFloppyDevice device("B:", api);
    ASSERT_EQ(device.Open(access, nullptr), 0);
    const DeviceCall& open = api.calls.at(0);
    EXPECT_EQ(open.path, "\\\\.\\vwin32");
    EXPECT_EQ(open.access, access == DeviceAccess::Read ? static_cast<DWORD>(GENERIC_READ)
                                                        : static_cast<DWORD>(GENERIC_WRITE));
    EXPECT_EQ(open.share, static_cast<DWORD>(FILE_SHARE_READ));
    EXPECT_EQ(open.disposition, static_cast<DWORD>(OPEN_EXISTING));
    EXPECT_EQ(open.flags, 0u);
  }
}

TEST(Win9xDevice, GeometryIsGetDeviceParameters) {
  struct Case {
    const char* drive;
    DWORD number;
    int spt;
  } cases[] = {{"A:", 1, 18}, {"b:", 2, 9}, {"B:", 2, 21}};
  for (const Case& c : cases) {
    FakeDeviceApi api(1474560, c.spt);
    Win9xFloppyDevice device(c.drive, api);
    ASSERT_EQ(device.Open(DeviceAccess::Read, nullptr), 0);
    int sectors = 0;
    ASSERT_EQ(device.QuerySectorsPerTrack(&sectors), 0);
    EXPECT_EQ(sectors, c.spt);
    const DeviceCall& call = api.calls.at(1);
    EXPECT_EQ(call.code, 1u);
    EXPECT_TRUE(call.inIsOut);
    EXPECT_EQ(call.inSize, 28u);
    EXPECT_EQ(call.outSize, 28u);
    EXPECT_EQ(call.regs.reg_EAX, 0x440Du);
    EXPECT_EQ(call.regs.reg_ECX, 0x0860u);
    EXPECT_EQ(call.regs.reg_EBX, c.number);
    ASSERT_EQ(call.params.size(), 40u);
    EXPECT_EQ(call.params[0], 1);  // parameters of the medium now in the drive
  }
}

TEST(Win9xDevice, GeometryFailsOnCarryOrFailedCall) {
  FakeDeviceApi carry;
  carry.carry = true;
  carry.carryEax = 0x15;
  Win9xFloppyDevice a("A:", carry);
  ASSERT_EQ(a.Open(DeviceAccess::Read, nullptr), 0);
  int sectors = 0;
  EXPECT_EQ(a.QuerySectorsPerTrack(&sectors), -1);

  FakeDeviceApi failed;
  failed.failControl = true;
  Win9xFloppyDevice b("A:", failed);
  ASSERT_EQ(b.Open(DeviceAccess::Read, nullptr), 0);
  EXPECT_EQ(b.QuerySectorsPerTrack(&sectors), -1);
}

TEST(Win9xDevice, TransfersAreAbsoluteDiskRequestsAtExplicitSectors) {
  struct Case {
    DeviceAccess access;
    uint64_t position;
    uint32_t bytes;
    DWORD esi;
    DWORD start;
    WORD count;
  } cases[] = {
      {DeviceAccess::Read, 0, 10240, 0, 0, 20},
      {DeviceAccess::Read, 20 * 512, 10240, 0, 20, 20},
      {DeviceAccess::Read, 2879 * 512, 512, 0, 2879, 1},
      {DeviceAccess::Write, 40 * 512, 10240, 1, 40, 20},
      {DeviceAccess::Write, 100 * 512, 1024, 1, 100, 2},
  };
  for (const Case& c : cases) {
    FakeDeviceApi api;
    Win9xFloppyDevice device("b:", api);
    ASSERT_EQ(device.Open(c.access, nullptr), 0);
    std::vector<unsigned char> buffer(c.bytes, 0x33);
    DeviceError error;
    int r = c.access == DeviceAccess::Read ? device.ReadChunk(c.position, buffer.data(), c.bytes, &error)
                                           : device.WriteChunk(c.position, buffer.data(), c.bytes, &error);
    ASSERT_EQ(r, 0);
    const DeviceCall& call = api.calls.at(1);
    EXPECT_EQ(call.code, 6u);
    EXPECT_TRUE(call.inIsOut);
    EXPECT_EQ(call.inSize, 28u);
    EXPECT_EQ(call.regs.reg_EAX, 0x7305u);
    EXPECT_EQ(call.regs.reg_ECX, 0xFFFFFFFFu);
    EXPECT_EQ(call.regs.reg_EDX, 2u);
    EXPECT_EQ(call.regs.reg_ESI, c.esi);
    EXPECT_EQ(call.request.startSector, c.start);
    EXPECT_EQ(call.request.count, c.count);
    EXPECT_EQ(call.request.buffer, static_cast<DWORD>(reinterpret_cast<uintptr_t>(buffer.data())));
  }
}

TEST(Win9xDevice, CarryGivesTheServiceErrorAndWriteProtect) {
  struct Case {
    DWORD eax;
    bool writeProtected;
  } cases[] = {{0x100A, true}, {0x0408, false}, {0x0013, false}, {0x8002, false}};
  for (const Case& c : cases) {
    FakeDeviceApi api;
    api.carry = true;
    api.carryEax = c.eax;
    Win9xFloppyDevice device("A:", api);
    ASSERT_EQ(device.Open(DeviceAccess::Write, nullptr), 0);
    std::vector<unsigned char> buffer(10240);
    DeviceError error;
    EXPECT_EQ(device.WriteChunk(0, buffer.data(), 10240, &error), -1);
    EXPECT_EQ(error.code, c.eax);
    EXPECT_EQ(error.writeProtected, c.writeProtected);
  }
}

// The error of the first read of `device`, which fails.
DeviceError FailedFirstRead(FloppyDevice& device) {
  DeviceError error;
  EXPECT_EQ(device.Open(DeviceAccess::Read, nullptr), 0);
  std::vector<unsigned char> chunk(512);
  EXPECT_EQ(device.ReadChunk(0, chunk.data(), 512, &error), -1);
  return error;
}

// The drive not ready on the 9x path, where the disk service or the call
// says so: MS-DOS error 15h, INT 25h's status 80h with error 02h, or the
// system's not-ready codes of a call that failed. Any other error is a
// sector's.
TEST(Win9xDevice, NotReadyMeansTheDiskIsGone) {
  const struct {
    bool callFails;
    DWORD code;
    bool noMedium;
  } cases[] = {{false, 0x0015, true},  {false, 0x8002, true}, {false, 0x0408, false}, {false, 0x100A, false},
               {false, 0x0002, false}, {false, 0x8015, false}, {true, 21, true},      {true, 1112, true},
               {true, ERROR_CRC, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    FakeDeviceApi api;
    if (c.callFails) {
      api.failControl = true;
      api.controlError = c.code;
    } else {
      api.failTransferAt = 1;
      api.transferEax = c.code;
    }
    Win9xFloppyDevice device("A:", api);
    const DeviceError error = FailedFirstRead(device);
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.noMedium, c.noMedium);
  }
}

// The calls from `first` on, each run of the same call as one entry with its
// length ("ReadFile x144"); CreateFileA with its access; the positioning of
// each transfer left out.
std::vector<std::string> CallRuns(const FakeDeviceApi& api, size_t first) {
  std::vector<std::string> runs;
  std::string last;
  int count = 0;
  auto flush = [&] {
    if (count) runs.push_back(count == 1 ? last : last + " x" + std::to_string(count));
  };
  for (size_t i = first; i < api.calls.size(); ++i) {
    const DeviceCall& call = api.calls[i];
    std::string entry = call.function;
    if (entry == "SetFilePointerEx") continue;
    if (entry == "CreateFileA") entry += call.access == GENERIC_READ ? " read" : " write";
    if (entry == last) {
      ++count;
      continue;
    }
    flush();
    last = entry;
    count = 1;
  }
  flush();
  return runs;
}

// A transfer that succeeds with fewer bytes than asked has failed: a read so
// cut short would leave the buffer's previous bytes in place of the sectors.
TEST(NtDevice, ATransferCutShortFails) {
  for (bool write : {false, true}) {
    SCOPED_TRACE(write ? "write" : "read");
    FakeDeviceApi api;
    api.shortTransferAt = 2;
    NtFloppyDevice device("A:", api);
    ASSERT_EQ(device.Open(write ? DeviceAccess::Write : DeviceAccess::Read, nullptr), 0);
    std::vector<unsigned char> chunk(10240, 0x5A);
    DeviceError error;
    const int first = write ? device.WriteChunk(0, chunk.data(), 10240, &error)
                            : device.ReadChunk(0, chunk.data(), 10240, &error);
    EXPECT_EQ(first, 0);
    const int second = write ? device.WriteChunk(10240, chunk.data(), 10240, &error)
                             : device.ReadChunk(10240, chunk.data(), 10240, &error);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(error.code, write ? 29u : 30u);  // ERROR_WRITE_FAULT, ERROR_READ_FAULT
    EXPECT_FALSE(error.writeProtected);
    EXPECT_FALSE(error.noMedium);
  }
}

// The drive not ready, or no medium in it: the error says so.
TEST(NtDevice, NotReadyAndNoMediaMeanTheDiskIsGone) {
  const struct {
    DWORD code;
    bool noMedium;
  } cases[] = {{21, true}, {1112, true}, {ERROR_CRC, false}, {ERROR_SECTOR_NOT_FOUND, false}, {19, false}};
  for (const auto& c : cases) {
    FakeDeviceApi api;
    api.failNtErrorAt = 1;
    api.ntError = c.code;
    NtFloppyDevice device("A:", api);
    const DeviceError error = FailedFirstRead(device);
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.noMedium, c.noMedium) << c.code;
  }
}

// The end of a write: a flush that fails is the write's failure (error
// filled); one that works closes the handle.
TEST(NtDevice, FinishChecksTheFlush) {
  for (bool fails : {false, true}) {
    FakeDeviceApi api;
    api.failFlush = fails;
    NtFloppyDevice device("A:", api);
    ASSERT_EQ(device.Open(DeviceAccess::Write, nullptr), 0);
    std::vector<unsigned char> chunk(512);
    DeviceError error;
    ASSERT_EQ(device.WriteChunk(0, chunk.data(), 512, &error), 0);
    EXPECT_EQ(device.Finish(&error), fails ? -1 : 0);
    if (fails) {
      EXPECT_EQ(error.code, static_cast<uint32_t>(ERROR_WRITE_FAULT));
    }
    EXPECT_EQ(api.openHandles, 0);
    EXPECT_EQ(CallRuns(api, 0), (std::vector<std::string>{"CreateFileA write", "WriteFile", "FlushFileBuffers",
                                                           "CloseHandle"}));
  }
}

// ---- whole jobs on the seam --------------------------------------------------

class JobOnSeam : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& p : paths_) DeleteFileA(p.c_str());
  }
  std::string Path(const char* name) {
    paths_.push_back(TempPath(name));
    DeleteFileA(paths_.back().c_str());
    return paths_.back();
  }
  std::vector<std::string> paths_;
};

TEST_F(JobOnSeam, A1440kBReadOn9xIssues145RequestsOf20Sectors) {
  PlatformScope platform(0);
  FakeDeviceApi api;
  RecordingOwner owner(api);
  JobDescription job;
  job.imagePath = Path("dw_seam_read.img");
  job.compressed = false;
  job.description = "seam";
  job.drive = "A:";
  CReadFloppyJob(owner, owner, job).Run();
  ASSERT_EQ(owner.LastStatus(), JOB_DONE) << (owner.messages.empty() ? "" : owner.messages[0].second);

  std::vector<DWORD> starts;
  for (const DeviceCall& call : api.calls)
    if (call.code == 6) {
      starts.push_back(call.request.startSector);
      EXPECT_EQ(call.request.count, 20);
      EXPECT_EQ(call.regs.reg_EDX, 1u);
    }
  ASSERT_EQ(starts.size(), 145u);
  for (size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(starts[i], i * 20) << i;
  EXPECT_EQ(starts.back(), 2880u);  // past the end: its failure is dropped
  EXPECT_EQ(api.openHandles, 0);

  FILE* f = std::fopen(job.imagePath.c_str(), "rb");
  ASSERT_TRUE(f);
  std::vector<unsigned char> image(1474560 + 1024);
  EXPECT_EQ(std::fread(image.data(), 1, image.size() + 1, f), image.size());
  std::fclose(f);
  EXPECT_TRUE(std::equal(api.disk.begin(), api.disk.end(), image.begin()));
}

// A write with verify on the NT path: the write handle is flushed and
// closed, and the disk is read back through a handle opened afresh for
// reading (the medium, not what the write handle held), sector for sector.
TEST_F(JobOnSeam, AnNtWriteIsFlushedClosedAndReadBackThroughANewHandle) {
  PlatformScope platform(5);
  FakeDeviceApi api;
  RecordingOwner owner(api);
  const std::vector<unsigned char> area(api.disk.rbegin(), api.disk.rend());
  JobDescription job;
  job.imagePath = Path("dw_seam_verify.img");
  FILE* f = std::fopen(job.imagePath.c_str(), "wb");
  ASSERT_TRUE(f);
  ASSERT_EQ(std::fwrite(area.data(), 1, area.size(), f), area.size());
  std::fclose(f);
  job.verify = true;
  EXPECT_EQ(CWriteFloppyJob(owner, owner, job).Run(), JobOutcome::Done);
  ASSERT_EQ(owner.LastStatus(), JOB_DONE) << (owner.messages.empty() ? "" : owner.messages[0].second);
  EXPECT_TRUE(api.disk == area);
  // The handles after detection (its own open, query and close), with the
  // transfers each made, in order: each run of calls with its length, and
  // every transfer at the position after the one before it, 10,240 bytes each.
  EXPECT_EQ(api.calls[0].function, "CreateFileA");
  EXPECT_EQ(api.calls[2].function, "CloseHandle");
  EXPECT_EQ(CallRuns(api, 3), (std::vector<std::string>{"CreateFileA write", "WriteFile x144", "FlushFileBuffers",
                                                        "CloseHandle", "CreateFileA read", "ReadFile x144",
                                                        "CloseHandle"}));
  uint64_t written = 0, read = 0;
  for (const DeviceCall& call : api.calls) {
    if (call.function != "WriteFile" && call.function != "ReadFile") continue;
    uint64_t& next = call.function == "WriteFile" ? written : read;
    EXPECT_EQ(call.at, next) << call.function;
    EXPECT_EQ(call.bytes, 10240u) << call.function;
    next += call.bytes;
  }
  EXPECT_EQ(written, 1474560u);
  EXPECT_EQ(read, 1474560u);
  EXPECT_EQ(api.openHandles, 0);
}

TEST_F(JobOnSeam, DriveBOn9xAddressesDriveNumber2) {
  PlatformScope platform(0);
  FakeDeviceApi api(737280, 9);
  RecordingOwner owner(api);
  JobDescription job;
  job.imagePath = Path("dw_seam_b.img");
  job.drive = "b:";
  CReadFloppyJob(owner, owner, job).Run();
  ASSERT_EQ(owner.LastStatus(), JOB_DONE);
  for (const DeviceCall& call : api.calls) {
    if (call.code == 1) {
      EXPECT_EQ(call.regs.reg_EBX, 2u);
    }
    if (call.code == 6) {
      EXPECT_EQ(call.regs.reg_EDX, 2u);
    }
  }
}

TEST_F(JobOnSeam, DriveBOnNtOpensItsDevicePath) {
  PlatformScope platform(5);
  FakeDeviceApi api;
  RecordingOwner owner(api);
  JobDescription job;
  job.imagePath = Path("dw_seam_nt.img");
  job.drive = "b:";
  CReadFloppyJob(owner, owner, job).Run();
  ASSERT_EQ(owner.LastStatus(), JOB_DONE);
  for (const DeviceCall& call : api.calls)
    if (call.function == "CreateFileA") {
      EXPECT_EQ(call.path, "\\\\.\\b:");
    }
  int reads = 0;
  for (const DeviceCall& call : api.calls) reads += call.function == "ReadFile";
  EXPECT_EQ(reads, 145);
}

// Under Wine's drive mapping (no geometry request) a read job copies each
// kind of disk by its size, and records its sectors per track.
TEST_F(JobOnSeam, NtWithoutTheGeometryRequestReadsEachKindBySize) {
  struct Case {
    uint32_t bytes;
    const char* kind;
    const char* tag;
  } cases[] = {{737280, "720 kB", "9]"}, {1474560, "1440 kB", "18]"}, {1720320, "1680 kB", "21]"}};
  for (const Case& c : cases) {
    PlatformScope platform(0, 1);
    FakeDeviceApi api(c.bytes);
    api.failControl = true;
    RecordingOwner owner(api);
    JobDescription job;
    job.imagePath = Path("dw_seam_size.img");
    job.compressed = false;
    job.drive = "A:";
    CReadFloppyJob(owner, owner, job).Run();
    ASSERT_EQ(owner.LastStatus(), JOB_DONE) << c.kind;
    EXPECT_EQ(owner.transfer.KindText(), c.kind);
    FILE* f = std::fopen(job.imagePath.c_str(), "rb");
    ASSERT_TRUE(f);
    std::vector<unsigned char> image(c.bytes + 1024);
    EXPECT_EQ(std::fread(image.data(), 1, image.size() + 1, f), image.size()) << c.kind;
    std::fclose(f);
    EXPECT_TRUE(std::equal(api.disk.begin(), api.disk.end(), image.begin())) << c.kind;
    const std::string expected = std::string("[FileVersion 002] [Description \x01] [SectorsPerTrack ") + c.tag;
    EXPECT_EQ(std::string(image.begin() + c.bytes, image.begin() + c.bytes + expected.size() + 1),
              expected + std::string(1, '\0'))
        << c.kind;
  }
}

// Write-protected disks: code 19 on NT and 0x100A on 9x both give 57668 alone.
TEST_F(JobOnSeam, WriteProtectedDiskShows57668OnBothPaths) {
  std::string image = Path("dw_seam_wp.img");
  {
    FILE* f = std::fopen(image.c_str(), "wb");
    std::vector<unsigned char> data(1474560, 0xAB);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  for (uint32_t ntMajor : {5u, 0u}) {
    PlatformScope platform(ntMajor);
    FakeDeviceApi api;
    api.failNtErrorAt = 1;
    api.ntError = kNtWriteProtect;
    api.failTransferAt = 1;
    api.transferEax = kDosWriteProtect;
    RecordingOwner owner(api);
    JobDescription job;
    job.imagePath = image;
    job.compressed = false;
    CWriteFloppyJob(owner, owner, job).Run();
    EXPECT_EQ(owner.LastStatus(), JOB_FAILED);
    EXPECT_EQ(owner.MessageIds(), std::vector<int>{IDS_WRITE_PROTECTED}) << "NT major " << ntMajor;
    EXPECT_EQ(api.openHandles, 0);
  }
}

TEST_F(JobOnSeam, FailedGeometryShows57667AfterClosingTheDevice) {
  struct Case {
    uint32_t ntMajor;
    DWORD geometryError;
    uint32_t diskBytes;
  } cases[] = {{0, ERROR_NOT_SUPPORTED, 1474560}, {5, ERROR_NOT_READY, 1474560}, {5, ERROR_NOT_SUPPORTED, 1474560 + 512}};
  for (const Case& c : cases) {
    PlatformScope platform(c.ntMajor);
    FakeDeviceApi api(c.diskBytes);
    api.failControl = true;
    api.controlError = c.geometryError;
    RecordingOwner owner(api);
    JobDescription job;
    job.imagePath = Path("dw_seam_nogeo.img");
    CReadFloppyJob(owner, owner, job).Run();
    EXPECT_EQ(owner.LastStatus(), JOB_FAILED);
    EXPECT_EQ(owner.MessageIds(), std::vector<int>{IDS_UNKNOWN_MEDIUM});
    EXPECT_EQ(api.openHandles, 0);
    EXPECT_EQ(GetFileAttributesA(job.imagePath.c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

TEST_F(JobOnSeam, ReadErrorCarriesThePathsErrorCode) {
  struct Case {
    uint32_t ntMajor;
    DWORD code;
  } cases[] = {{5, ERROR_CRC}, {0, 0x0408}};
  for (const Case& c : cases) {
    PlatformScope platform(c.ntMajor);
    FakeDeviceApi api;
    api.failTransferAt = 2;
    api.transferEax = c.code;
    api.failNtErrorAt = 2;
    api.ntError = c.code;
    RecordingOwner owner(api);
    JobDescription job;
    job.imagePath = Path("dw_seam_bad.img");
    CReadFloppyJob(owner, owner, job).Run();
    EXPECT_EQ(owner.LastStatus(), JOB_FAILED);
    ASSERT_EQ(owner.MessageIds(), std::vector<int>{IDS_READ_SECTOR_FAILED});
    EXPECT_EQ(owner.messages[0].second, FormatMessageId(IDS_READ_SECTOR_FAILED, {static_cast<unsigned>(c.code)}));
    EXPECT_EQ(GetFileAttributesA(job.imagePath.c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

// An emergency read on the NT path: exactly the unreadable sectors (the
// first, one in the middle, the last) are zeros in the image and named in
// the closing message; every other sector is the disk's.
TEST_F(JobOnSeam, EmergencyReadOnNtZeroesAndListsExactlyTheBadSectors) {
  PlatformScope platform(5);
  FakeDeviceApi api;
  api.badSectors = {0, 1000, 2879};
  RecordingOwner owner(api);
  JobDescription job;
  job.imagePath = Path("dw_seam_rescue.img");
  job.emergency = true;
  CReadFloppyJob(owner, owner, job).Run();
  ASSERT_EQ(owner.LastStatus(), JOB_DONE);
  ASSERT_EQ(owner.messages.size(), 1u);
  EXPECT_EQ(owner.messages[0].second,
            "Unreadable sectors saved as zeros: 3 (cylinder/head/sector: 0/0/1, 27/1/11, 79/1/18)\nThe map " +
                job.imagePath + ".map names every one of them.");

  FILE* f = std::fopen(job.imagePath.c_str(), "rb");
  ASSERT_TRUE(f);
  std::vector<unsigned char> image(1474560 + 1024);
  EXPECT_EQ(std::fread(image.data(), 1, image.size() + 1, f), image.size());
  std::fclose(f);
  std::vector<unsigned char> expected = api.disk;
  for (uint32_t bad : {0u, 1000u, 2879u}) std::fill(expected.begin() + bad * 512, expected.begin() + bad * 512 + 512, 0);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.begin()));
}

// A write with the verify off whose flush fails is no write done: the
// medium may not hold what was written.
TEST_F(JobOnSeam, AnNtWriteWhoseFlushFailsFailsWithoutTheVerify) {
  PlatformScope platform(5);
  FakeDeviceApi api;
  api.failFlush = true;
  RecordingOwner owner(api);
  JobDescription job;
  job.imagePath = Path("dw_seam_flush.img");
  FILE* f = std::fopen(job.imagePath.c_str(), "wb");
  ASSERT_TRUE(f);
  ASSERT_EQ(std::fwrite(api.disk.data(), 1, api.disk.size(), f), api.disk.size());
  std::fclose(f);
  job.verify = false;
  EXPECT_EQ(CWriteFloppyJob(owner, owner, job).Run(), JobOutcome::Failed);
  EXPECT_EQ(owner.LastStatus(), JOB_FAILED);
  ASSERT_EQ(owner.messages.size(), 1u);
  EXPECT_NE(owner.messages[0].second.find("(error: 29)"), std::string::npos) << owner.messages[0].second;
  EXPECT_EQ(api.openHandles, 0);
}

// The retry passes of an emergency read on the NT path reach the drive: each
// pass asks for the unreadable sector alone, at its own position.
TEST_F(JobOnSeam, EmergencyRetriesOnNtReadTheSectorFromTheDrive) {
  PlatformScope platform(5);
  FakeDeviceApi api;
  api.badSectors = {1000};
  RecordingOwner owner(api);
  JobDescription job;
  job.imagePath = Path("dw_seam_retry.img");
  job.emergency = true;
  job.retries = 3;
  CReadFloppyJob(owner, owner, job).Run();
  ASSERT_EQ(owner.LastStatus(), JOB_DONE);
  std::vector<uint64_t> retried;
  size_t reads = 0;
  for (const DeviceCall& call : api.calls) {
    if (call.function != "ReadFile") continue;
    if (++reads > 2881) retried.push_back(call.at);  // after the first pass and its read past the end
  }
  // Three retries: four passes after the first, which tried the sector once
  // (each is tried as often as ddrescue -r 3 would).
  EXPECT_EQ(retried, (std::vector<uint64_t>{1000 * 512, 1000 * 512, 1000 * 512, 1000 * 512}));
}

// The disk taken out during an emergency read: after a run of not-ready
// errors the read asks the drive nothing more and says why it stopped; a
// single not-ready error is only a bad sector. On both paths: the NT
// device's error 21, the 9x disk service's status 15h.
TEST_F(JobOnSeam, EmergencyReadStopsAfterARunOfNotReady) {
  for (const bool nt : {true, false}) {
    SCOPED_TRACE(nt ? "NT" : "9x");
    PlatformScope platform(nt ? 5 : 0);
    FakeDeviceApi api;
    api.badSectorError = 21;
    api.badSectorEax = 0x0015;
    api.badSectors = {10};
    for (uint32_t s = 2000; s < 2880; ++s) api.badSectors.insert(s);
    RecordingOwner owner(api);
    JobDescription job;
    job.imagePath = Path(nt ? "dw_seam_gone_nt.img" : "dw_seam_gone_9x.img");
    job.emergency = true;
    job.retries = 3;
    CReadFloppyJob(owner, owner, job).Run();
    ASSERT_EQ(owner.LastStatus(), JOB_DONE);
    ASSERT_EQ(owner.MessageIds(), std::vector<int>{IDS_MEDIUM_GONE});
    EXPECT_EQ(owner.messages[0].second,
              "The floppy disk was taken out of the drive A: (error: 21: the drive is not ready), so the read stopped "
              "at cylinder 55, head 1, sector 3.\n" +
                  job.imagePath + " keeps the sectors read until then, with zeros for 881 sectors; the map " +
                  job.imagePath + ".map names them, for a read into the same image with the disk back in the drive.");
    std::vector<uint64_t> asked;
    for (const DeviceCall& call : api.calls) {
      if (nt && call.function == "ReadFile") asked.push_back(call.at / 512);
      if (!nt && call.code == kVwin32DosDriveInfo) asked.push_back(call.request.startSector);
    }
    ASSERT_EQ(asked.size(), 2004u);  // sectors 0 to 2003, each once: no sector after the run, no retry pass
    for (size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(asked[i], i);
  }
}

// On the 9x path the disk service's not-ready status (INT 25h's form here)
// names the drive not ready in a normal read.
TEST_F(JobOnSeam, NotReadyOn9xNamesTheDrive) {
  PlatformScope platform(0);
  FakeDeviceApi api;
  api.badSectorEax = 0x8002;
  api.badSectors = {0};
  RecordingOwner owner(api);
  JobDescription job;
  job.imagePath = Path("dw_seam_9x_notready.img");
  CReadFloppyJob(owner, owner, job).Run();
  EXPECT_EQ(owner.LastStatus(), JOB_FAILED);
  ASSERT_EQ(owner.messages.size(), 1u);
  EXPECT_EQ(owner.messages[0].second,
            "The floppy drive A: is not ready (error: 32770).\nThere is no disk in it, or the disk was taken out "
            "during the read.");
}

// Without emergency mode the first unreadable chunk ends the read.
TEST_F(JobOnSeam, NormalReadOnNtFailsAtTheFirstBadChunk) {
  PlatformScope platform(5);
  FakeDeviceApi api;
  api.badSectors = {1000, 2000};
  RecordingOwner owner(api);
  JobDescription job;
  job.imagePath = Path("dw_seam_badnt.img");
  CReadFloppyJob(owner, owner, job).Run();
  EXPECT_EQ(owner.LastStatus(), JOB_FAILED);
  ASSERT_EQ(owner.messages.size(), 1u);
  EXPECT_EQ(owner.messages[0].second,
            "Failed to read sector on floppy disk (error: 23).\nThe disk is probably bad and should be replaced. "
      "Emergency read mode can save the sectors that are still readable.");
  EXPECT_EQ(owner.transfer.kBCopied, 1000u / 20 * 10);  // the 50 chunks before the one holding sector 1000
  EXPECT_EQ(GetFileAttributesA(job.imagePath.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Valid names at the length limits: a path of 252 characters and a name of
// 250 in C:\. The image is complete under its name and no other file is left.
TEST_F(JobOnSeam, AReadIntoANameAtTheLengthLimitCompletes) {
  const std::string temp = TempPath("");
  const std::string paths[] = {temp + std::string(252 - temp.size() - 4, 'p') + ".img",
                               "C:\\" + std::string(246, 'n') + ".img"};
  for (const std::string& path : paths) {
    ASSERT_LT(path.size(), static_cast<size_t>(MAX_PATH));
    PlatformScope platform(5);
    FakeDeviceApi api;
    RecordingOwner owner(api);
    paths_.push_back(path);
    DeleteFileA(path.c_str());
    JobDescription job;
    job.imagePath = path;
    CReadFloppyJob(owner, owner, job).Run();
    EXPECT_EQ(owner.LastStatus(), JOB_DONE) << path.size() << (owner.messages.empty() ? "" : owner.messages[0].second);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) << path.size();
    EXPECT_EQ(data.nFileSizeLow, 1474560u + 1024u);
    const std::string folder = path.substr(0, path.find_last_of('\\') + 1);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "~dw*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "left behind: " << found.cFileName;
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
  }
}

}  // namespace
}  // namespace test
}  // namespace dw
