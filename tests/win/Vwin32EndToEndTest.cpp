// SPDX-License-Identifier: MIT
// End to end on the 9x path's own code (Wine in win98 mode): a read job copies the
// 1440 kB virtual floppy mapped as drive A: through Wine's VWIN32 device
// into an .imz, and a write job puts that image on the blank floppy mapped as
// B:, which must then equal A: byte for byte. Both jobs run on worker threads
// with the progress window, as the program runs them.
//
// Wine 8.0 answers the geometry request (control code 1, INT 21h 440Dh) but
// leaves INT 21h 7305h (control code 6) undone while reporting success. The
// device layer under test issues code 6 exactly as on Windows 98; the calls
// below hand each such request to Wine's VWIN32 as the INT 25h/26h request
// with the same 10-byte block (control codes 2 and 3), which Wine performs
// on the mapped image.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DescriptionTrailer.h"
#include "Jobs.h"
#include "JobRunner.h"
#include "WinFloppyDevice.h"
#include "WinPlatformFlags.h"

namespace dw {
namespace {

constexpr DWORD kVwin32Int25 = 2;  // VWIN32_DIOC_DOS_INT25: absolute disk read
constexpr DWORD kVwin32Int26 = 3;  // VWIN32_DIOC_DOS_INT26: absolute disk write
constexpr uint32_t kDisk = 1474560;

struct Request {
  DWORD code;
  Vwin32Registers regs;
  DiskIoRequest block;
};

class WineVwin32Api : public WinDeviceApi {
 public:
  HANDLE CreateFileA(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) override {
    opened.push_back(path);
    return SystemDeviceApi().CreateFileA(path, access, share, disposition, flags);
  }
  BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                       DWORD* returned) override {
    Request r{code, {}, {}};
    std::memcpy(&r.regs, in, sizeof r.regs);
    if (code == kVwin32DosDriveInfo)
      std::memcpy(&r.block, reinterpret_cast<void*>(static_cast<uintptr_t>(r.regs.reg_EBX)), sizeof r.block);
    requests.push_back(r);
    if (code != kVwin32DosDriveInfo)
      return SystemDeviceApi().DeviceIoControl(device, code, in, inSize, out, outSize, returned);
    return AsInt25Or26(device, r, static_cast<Vwin32Registers*>(out), returned);
  }
  BOOL ReadFile(HANDLE f, void* b, DWORD n, DWORD* d) override { return SystemDeviceApi().ReadFile(f, b, n, d); }
  BOOL WriteFile(HANDLE f, const void* b, DWORD n, DWORD* d) override {
    return SystemDeviceApi().WriteFile(f, b, n, d);
  }
  BOOL GetFileSizeEx(HANDLE f, LARGE_INTEGER* size) override { return SystemDeviceApi().GetFileSizeEx(f, size); }
  BOOL SetFilePointerEx(HANDLE f, LARGE_INTEGER distance, LARGE_INTEGER* position, DWORD method) override {
    return SystemDeviceApi().SetFilePointerEx(f, distance, position, method);
  }
  BOOL FlushFileBuffers(HANDLE h) override { return SystemDeviceApi().FlushFileBuffers(h); }
  BOOL CloseHandle(HANDLE h) override { return SystemDeviceApi().CloseHandle(h); }
  DWORD GetLastError() override { return ::GetLastError(); }

  std::vector<std::string> opened;
  std::vector<Request> requests;

 private:
  // Wine resolves the buffer of an INT 25h/26h block through its selector
  // table unless the address's high word is a system selector; a buffer in
  // the program image qualifies, a heap buffer may not.
  static unsigned char bounce_[kChunkSize];

  BOOL AsInt25Or26(HANDLE device, const Request& r, Vwin32Registers* out, DWORD* returned) {
    const bool write = (r.regs.reg_ESI & 1) != 0;
    const DWORD bytes = static_cast<DWORD>(r.block.count) * kSectorSize;
    if (bytes > sizeof bounce_) return FALSE;
    auto* buffer = reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(r.block.buffer));
    if (write) std::memcpy(bounce_, buffer, bytes);
    DiskIoRequest block = r.block;
    block.buffer = static_cast<DWORD>(reinterpret_cast<uintptr_t>(bounce_));
    Vwin32Registers regs;
    std::memset(&regs, 0, sizeof regs);
    regs.reg_EAX = r.regs.reg_EDX - 1;  // AL: drive from 0
    regs.reg_EBX = static_cast<DWORD>(reinterpret_cast<uintptr_t>(&block));
    regs.reg_ECX = 0xFFFF;              // the block form
    BOOL ok = SystemDeviceApi().DeviceIoControl(device, write ? kVwin32Int26 : kVwin32Int25, &regs, sizeof regs,
                                                &regs, sizeof regs, returned);
    *out = r.regs;
    out->reg_Flags = regs.reg_Flags;
    if (regs.reg_Flags & kCarryFlag) out->reg_EAX = regs.reg_EAX;
    if (ok && !write && !(regs.reg_Flags & kCarryFlag)) std::memcpy(buffer, bounce_, bytes);
    return ok;
  }
};

unsigned char WineVwin32Api::bounce_[kChunkSize];

// The jobs' surroundings: the runner takes its devices and words its
// messages here.
class EndToEndHost : public JobEnvironment, public MessageSink {
 public:
  explicit EndToEndHost(WinDeviceApi& api) : api_(api) {}
  // The 9x path itself: under Wine the program takes the NT path instead.
  std::unique_ptr<FloppyDevice> CreateDevice(const std::string& drive) override {
    return std::make_unique<Win9xFloppyDevice>(drive, api_);
  }
  MsgAnswer Show(const Message& message) override {
    messages.push_back(std::to_string(message.id) + ": " + message.text);
    return MsgAnswer::Yes;
  }
  std::vector<std::string> messages;

 private:
  WinDeviceApi& api_;
};

// The Windows path of a Linux file (Wine's drive Z: is the root).
std::string WinePath(const char* linuxPath) {
  std::string p = std::string("Z:") + linuxPath;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::vector<unsigned char> data;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
    std::fclose(f);
  }
  return data;
}

bool WriteAll(const std::string& path, const std::vector<unsigned char>& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

// A disk whose every sector differs: sector number and a running pattern.
std::vector<unsigned char> DiskPattern() {
  std::vector<unsigned char> disk(kDisk);
  uint32_t x = 0x12345678;
  for (size_t i = 0; i < disk.size(); ++i) {
    x = x * 1103515245u + 12345u;
    disk[i] = static_cast<unsigned char>(x >> 16);
  }
  for (uint32_t s = 0; s < kDisk / 512; ++s) std::memcpy(&disk[s * 512], &s, sizeof s);
  return disk;
}

std::vector<DWORD> StartSectors(const std::vector<Request>& requests, DWORD esi, DWORD drive) {
  std::vector<DWORD> starts;
  for (const Request& r : requests)
    if (r.code == kVwin32DosDriveInfo && r.regs.reg_ESI == esi && r.regs.reg_EDX == drive)
      starts.push_back(r.block.startSector);
  return starts;
}

TEST(Vwin32EndToEnd, ReadAToImzAndWriteItBackToBByteIdentical) {
  const char* a = std::getenv("DW_FLOPPY_A");
  const char* b = std::getenv("DW_FLOPPY_B");
  const char* work = std::getenv("DW_E2E_DIR");
  ASSERT_TRUE(a && b && work) << "run through wine-run with DW_FLOPPY_A, DW_FLOPPY_B and DW_E2E_DIR";
  DetectWindowsFamily();
  ASSERT_EQ(g_nNtMajorVersion, 0u) << "needs Windows 98 mode (DW_WINE_VERSION=win98)";
  EXPECT_EQ(g_bRunningOnWine, 1);

  const std::vector<unsigned char> disk = DiskPattern();
  ASSERT_TRUE(WriteAll(WinePath(a), disk));
  ASSERT_TRUE(WriteAll(WinePath(b), std::vector<unsigned char>(kDisk, 0)));
  const std::string image = WinePath(work) + "\\disk.imz";
  DeleteFileA(image.c_str());

  WineVwin32Api api;
  {
    EndToEndHost host(api);
    CJobRunner runner(host, host, RunFloppyJob);
    JobDescription job;
    job.drive = "A:";
    job.imagePath = image;
    job.compressed = true;
    job.description = "end to end";
    EXPECT_EQ(runner.Run(JobKind::Read, job), kProgressDone);
    runner.WaitForWorker();
    EXPECT_EQ(runner.Outcome(), JobOutcome::Done);
    EXPECT_TRUE(host.messages.empty()) << host.messages[0];
    EXPECT_EQ(runner.Transfer().percent, 100);
    EXPECT_EQ(runner.Transfer().KindText(), "1440 kB");
  }
  // The geometry came from Wine's VWIN32 (code 1), then 145 reads of 20 sectors.
  ASSERT_FALSE(api.requests.empty());
  EXPECT_EQ(api.requests[0].code, kVwin32DosIoctl);
  EXPECT_EQ(api.requests[0].regs.reg_EBX, 1u);
  std::vector<DWORD> reads = StartSectors(api.requests, 0, 1);
  ASSERT_EQ(reads.size(), 145u);
  for (size_t i = 0; i < reads.size(); ++i) ASSERT_EQ(reads[i], i * 20);
  for (const std::string& path : api.opened) EXPECT_EQ(path, "\\\\.\\vwin32");

  std::string description;
  int sectorsPerTrack = 0;
  struct Quiet : MessageSink {
    MsgAnswer Show(const Message&) override { return MsgAnswer::Ok; }
  } quiet;
  EXPECT_EQ(ReadDescriptionTrailer(image, &description, &sectorsPerTrack, quiet), 0);
  EXPECT_EQ(description, "end to end");
  EXPECT_EQ(sectorsPerTrack, 18);

  api.requests.clear();
  {
    EndToEndHost host(api);
    CJobRunner runner(host, host, RunFloppyJob);
    JobDescription job;
    job.drive = "B:";
    job.imagePath = image;
    job.compressed = true;
    job.imageSectorsPerTrack = sectorsPerTrack;
    EXPECT_EQ(runner.Run(JobKind::Write, job), kProgressDone);
    runner.WaitForWorker();
    EXPECT_EQ(runner.Outcome(), JobOutcome::Done);
    EXPECT_TRUE(host.messages.empty()) << host.messages[0];
  }
  std::vector<DWORD> writes = StartSectors(api.requests, 1, 2);
  ASSERT_EQ(writes.size(), 144u);
  for (size_t i = 0; i < writes.size(); ++i) ASSERT_EQ(writes[i], i * 20);

  const std::vector<unsigned char> written = ReadAll(WinePath(b));
  ASSERT_EQ(written.size(), disk.size());
  EXPECT_TRUE(written == disk) << "drive B: differs from drive A:";
  EXPECT_TRUE(ReadAll(WinePath(a)) == disk) << "the read changed drive A:";
}

}  // namespace
}  // namespace dw
