// SPDX-License-Identifier: MIT
// The "Create Floppy" window in this process, driven from a second thread
// through the UI driver, writing a self-extracting image to a floppy behind
// the device seam: an in-memory disk, or the real NT and Windows 9x device
// classes on scripted system calls (error 19 and status 100Ah, which Wine
// cannot produce). Every message box is answered by its exact text.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Bzip2Files.h"
#include "DescriptionTrailer.h"
#include "DiskhatchDlg.h"
#include "FakeDeviceApi.h"
#include "MemoryFloppyDevice.h"
#include "Settings.h"
#include "UiDriver.h"
#include "WinFloppyDevice.h"
#include "WinPlatformFlags.h"

namespace dw {
namespace {

constexpr const char* kTitle = "Diskhatch";
constexpr const char* kQuestion =
    "This will overwrite the content of the floppy disk that is currently in the drive.\nAre you sure you want to do "
    "this?";

// Writes block once `holdAfter` chunks have been written, until released;
// `holding` is set while the held write waits.
class HeldDevice : public test::MemoryFloppyDevice {
 public:
  HeldDevice(std::shared_ptr<test::MemoryDisk> disk, HANDLE release, int holdAfter, HANDLE holding)
      : MemoryFloppyDevice(std::move(disk)), release_(release), holding_(holding), holdAfter_(holdAfter) {}
  int WriteChunk(uint64_t position, const void* buffer, uint32_t bytes, DeviceError* error) override {
    if (holdAfter_ >= 0 && writes_++ >= holdAfter_) {
      SetEvent(holding_);
      WaitForSingleObject(release_, INFINITE);
    }
    return MemoryFloppyDevice::WriteChunk(position, buffer, bytes, error);
  }

 private:
  HANDLE release_, holding_;
  int holdAfter_;
  int writes_ = 0;
};

struct ToolTipCount {
  HWND owner;
  int n;
};

BOOL CALLBACK CountToolTips(HWND w, LPARAM p) {
  auto* c = reinterpret_cast<ToolTipCount*>(p);
  char name[64];
  GetClassNameA(w, name, sizeof name);
  if (GetWindow(w, GW_OWNER) == c->owner && std::string(name) == TOOLTIPS_CLASSA) ++c->n;
  return TRUE;
}

// The tooltip windows owned by `window`.
int ToolTipsOf(HWND window) {
  ToolTipCount count = {window, 0};
  EnumThreadWindows(GetWindowThreadProcessId(window, nullptr), CountToolTips, reinterpret_cast<LPARAM>(&count));
  return count.n;
}

class TestHatchDlg : public CDiskhatchDlg {
 public:
  using CDiskhatchDlg::CDiskhatchDlg;
  std::function<std::unique_ptr<FloppyDevice>(const std::string&)> makeDevice;
  std::vector<std::string> drives;  // every drive a device was made for
  int endedProcessWith = INT_MIN;
  bool shown = false;

  bool WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == WM_SHOWWINDOW && wParam) shown = true;
    return CDiskhatchDlg::WindowProc(message, wParam, lParam, result);
  }

 protected:
  std::unique_ptr<FloppyDevice> CreateDriveDevice(const std::string& drive) override {
    drives.push_back(drive);
    return makeDevice(drive);
  }
  void EndProcess(int exitCode) override {
    endedProcessWith = exitCode;
    EndDialog(exitCode);
  }
};

std::string TempFolder() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string folder = std::string(temp) + "dwstub\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

std::vector<unsigned char> Pattern(size_t bytes, unsigned seed) {
  std::vector<unsigned char> area(bytes);
  for (size_t i = 0; i < bytes; ++i) area[i] = static_cast<unsigned char>((i * 7 + i / 512 + seed) & 0xFF);
  return area;
}

// A self-extracting image: a program in front (the real stub when `stub`),
// the stream of `area` and the trailer.
std::string MakeImage(const std::string& name, const std::vector<unsigned char>& area, const std::string& description,
                      int sectorsPerTrack) {
  const std::string path = TempFolder() + name;
  const std::string front = std::string("MZ\x90\0\3\0\0", 7) + std::string(30000, 'P');
  EXPECT_TRUE(test::WriteCompressedImage(path, area, front));
  EXPECT_EQ(AppendDescriptionTrailer(path, description, sectorsPerTrack), 0);
  return path;
}

class CreateFloppy : public ::testing::Test {
 protected:
  void SetUp() override {
    DetectWindowsFamily();
    g_settings = Settings();
    release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    holding_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  void TearDown() override {
    CloseHandle(release_);
    CloseHandle(holding_);
  }

  // Runs `dialog` modally here while `script` drives it from another thread,
  // once the window is visible (at once when `windowExpected` is false). The
  // window's own modal result.
  INT_PTR Run(TestHatchDlg& dialog, const std::function<void(HWND)>& script, bool windowExpected = true) {
    std::atomic<bool> started{false}, finished{false};
    std::thread driver([&] {
      HWND window = nullptr;
      if (windowExpected) {
        EXPECT_TRUE(ui::WaitUntil([&] {
          window = dialog.GetSafeHwnd();
          return window && IsWindowVisible(window);
        })) << "the window did not open";
      }
      started = true;
      script(window);
      // A script that failed may leave a message box or the window open:
      // close them, so that the modal run ends and the next case can start.
      for (int i = 0; i < 200 && !finished; ++i) {
        if (HWND box = ui::FindWindowOf(GetCurrentProcessId(), "#32770", kTitle)) {
          PostMessageA(box, WM_COMMAND, IDNO, 0);  // No to a question, else OK
          PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
        if (window && IsWindow(window)) PostMessageA(window, WM_CLOSE, 0, 0);
        Sleep(50);
      }
    });
    const INT_PTR result = dialog.DoModal();
    finished = true;
    SetEvent(release_);
    driver.join();
    EXPECT_TRUE(started);
    return result;
  }
  static bool Answer(const std::string& text, int button = IDOK) {
    std::string seen;
    bool ok = ui::AnswerMessageBox(GetCurrentProcessId(), kTitle, text, button, ui::kDefaultTimeoutMs, &seen);
    EXPECT_TRUE(ok) << "no box \"" << text << "\", seen \"" << seen << "\"";
    return ok;
  }
  // Clicks "Create Floppy" and answers question 9 with `button`.
  static void CreateAndAnswer(HWND window, int button) {
    ASSERT_TRUE(window);
    ui::Click(window, 1000);
    Answer(kQuestion, button);
  }

  HANDLE release_ = nullptr;
  HANDLE holding_ = nullptr;
};

TEST_F(CreateFloppy, WritesTheImageWithItsProgressAndReportsSuccess) {
  const std::vector<unsigned char> area = Pattern(1474560, 3);
  const std::string image = MakeImage("hd.exe", area, "Work disk", 18);
  auto disk = test::MemoryDisk::Formatted(18);
  TestHatchDlg dialog({image}, image);
  dialog.makeDevice = [&](const std::string&) { return std::make_unique<HeldDevice>(disk, release_, 2, holding_); };
  Run(dialog, [&](HWND w) {
    EXPECT_EQ(ui::Text(w), "Create Floppy");
    EXPECT_TRUE(ui::ItemVisible(w, 1004));
    EXPECT_EQ(ui::ItemText(w, 1004), "Work disk");
    EXPECT_EQ(SendMessageA(w, WM_GETICON, ICON_BIG, 0),
              reinterpret_cast<LRESULT>(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(128))));
    CreateAndAnswer(w, IDYES);
    // Two chunks written, the third held: the window shows them.
    HWND progress = ui::WaitForDialog(GetCurrentProcessId(), "Progress");
    ASSERT_TRUE(progress);
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::ItemText(progress, 1002) == "20 kB copied (0 kB/sec)"; }))
        << ui::ItemText(progress, 1002);
    EXPECT_EQ(ui::ItemText(progress, 1003), "Writing floppy (1440 kB)");
    EXPECT_EQ(SendMessageA(GetDlgItem(progress, 1001), PBM_GETPOS, 0, 0), 1);
    EXPECT_EQ(ui::Text(progress), "Progress");
    EXPECT_EQ(ToolTipsOf(progress), 0) << "the progress window has no tooltips";
    SetEvent(release_);
    Answer("Floppy disk was successfully created!");
  });
  EXPECT_TRUE(disk->bytes == area);
  EXPECT_EQ(dialog.drives, std::vector<std::string>({"A:"}));
}

TEST_F(CreateFloppy, NoKeepsTheWindowAndTheDisk) {
  const std::string image = MakeImage("no.exe", Pattern(737280, 1), "", 9);
  auto disk = test::MemoryDisk::Formatted(9);
  const std::vector<unsigned char> before = disk->bytes;
  TestHatchDlg dialog({image}, image);
  dialog.makeDevice = [&](const std::string&) { return std::make_unique<test::MemoryFloppyDevice>(disk); };
  Run(dialog, [&](HWND w) {
    EXPECT_FALSE(ui::ItemVisible(w, 1004));  // no description
    CreateAndAnswer(w, IDNO);
    Sleep(200);
    EXPECT_TRUE(IsWindowVisible(w));
    ui::PressKey(w, VK_RETURN);  // Enter is the Create Floppy button
    Answer(kQuestion, IDNO);
    PostMessageA(w, WM_CLOSE, 0, 0);  // the close box ends the program without writing
  });
  EXPECT_TRUE(disk->bytes == before);
  EXPECT_TRUE(disk->requests.empty());
}

TEST_F(CreateFloppy, CancelStopsAfterTheCurrentChunkAndEndsTheProgram) {
  const std::string image = MakeImage("cancel.exe", Pattern(1474560, 5), "c", 18);
  auto disk = test::MemoryDisk::Formatted(18);
  TestHatchDlg dialog({image, "/b"}, image);
  dialog.makeDevice = [&](const std::string&) { return std::make_unique<HeldDevice>(disk, release_, 3, holding_); };
  const INT_PTR result = Run(dialog, [&](HWND w) {
    CreateAndAnswer(w, IDYES);
    HWND progress = ui::WaitForDialog(GetCurrentProcessId(), "Progress");
    ASSERT_TRUE(progress);
    ASSERT_EQ(WaitForSingleObject(holding_, ui::kDefaultTimeoutMs), WAIT_OBJECT_0);  // the fourth write is held
    ui::Click(progress, IDCANCEL);
    Answer("The operation was cancelled");
    SetEvent(release_);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(disk->requests.size(), 4u);  // nothing after the chunk that was under way
  EXPECT_EQ(dialog.drives, std::vector<std::string>({"B:"}));
}

TEST_F(CreateFloppy, EveryFailureShowsItsOwnMessageAndEndsTheProgram) {
  struct Case {
    const char* name;
    size_t imageBytes;
    int trailerSectors;  // 0: no trailer sectors recorded
    bool noStream;
    bool cutStream;      // the stream ends half way
    std::function<void(test::MemoryDisk&)> setDisk;
    int diskSectors;
    std::string message;
  } cases[] = {
      {"HD image, DD disk", 1474560, 18, false, false, nullptr, 9,
       "The floppy disk doesn't match the image file.\nYou need a high density (HD) floppy disk."},
      {"DD image, HD disk", 737280, 9, false, false, nullptr, 18,
       "The floppy disk doesn't match the image file.\nYou need a double density (DD) floppy disk."},
      {"1440 image, 1680 disk", 1474560, 18, false, false, nullptr, 21,
       "The floppy disk doesn't match the image file.\nIt needs to be formatted to 1440kB."},
      {"1680 image, 1440 disk", 1720320, 21, false, false, nullptr, 18,
       "The floppy disk doesn't match the image file.\nIt needs to be formatted to 1680kB."},
      {"unknown disk", 1474560, 18, false, false, nullptr, 36, "Unable to determine floppy disk type"},
      {"query fails", 1474560, 18, false, false, [](test::MemoryDisk& d) { d.queryFails = true; }, 18,
       "Unable to determine floppy disk type"},
      {"no drive", 1474560, 18, false, false, [](test::MemoryDisk& d) { d.openFails = true; }, 18, "Unable to open A:"},
      {"no image behind the program", 1474560, 18, true, false, nullptr, 18, "This EXE file does not contain any image file"},
      {"write protected", 1474560, 0, false, false, [](test::MemoryDisk& d) { d.writeProtected = true; }, 18,
       "The floppy disk is write protected"},
      {"damaged stream", 1474560, 18, false, true, nullptr, 18, "Failed to read image file"},
      {"short stream", 737280, 0, false, false, nullptr, 18, "Failed to read image file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string image;
    if (c.noStream) {
      image = TempFolder() + "nostream.exe";
      FILE* f = std::fopen(image.c_str(), "wb");
      const std::string program = std::string("MZ\x90\0\3\0\0", 7) + std::string(40000, 'P');
      std::fwrite(program.data(), 1, program.size(), f);
      std::fclose(f);
    } else {
      image = MakeImage("fail.exe", Pattern(c.imageBytes, 2), "d", c.trailerSectors);
    }
    if (c.cutStream) {
      // The program, the first bytes of the stream, the trailer.
      FILE* f = std::fopen(image.c_str(), "rb");
      std::string bytes;
      char chunk[65536];
      for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
      std::fclose(f);
      const size_t stream = bytes.find("BZh91AY");
      ASSERT_NE(stream, std::string::npos);
      bytes = bytes.substr(0, stream + (bytes.size() - 1024 - stream) / 2) + bytes.substr(bytes.size() - 1024);
      f = std::fopen(image.c_str(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    auto disk = test::MemoryDisk::Formatted(c.diskSectors);
    if (c.setDisk) c.setDisk(*disk);
    const std::vector<unsigned char> before = disk->bytes;
    TestHatchDlg dialog({image}, image);
    dialog.makeDevice = [&](const std::string&) { return std::make_unique<test::MemoryFloppyDevice>(disk); };
    const INT_PTR result = Run(dialog, [&](HWND w) {
      CreateAndAnswer(w, IDYES);
      EXPECT_TRUE(Answer(c.message)) << c.name;
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(disk->bytes == before);
    if (!disk->writeProtected) {  // refused before the first sector
      for (const auto& request : disk->requests) EXPECT_FALSE(request.write) << "a sector was written";
    }
  }
}

// The system's own report of a write-protected disk reaches message 7 on
// both device paths; any other write error is message 5 with its code.
TEST_F(CreateFloppy, SystemWriteErrorsOfBothDevicePaths) {
  struct Case {
    const char* name;
    bool nt;
    DWORD error;  // NT last-error code or the 9x service's EAX
    std::string message;
  } cases[] = {
      {"NT, write protected", true, 19, "The floppy disk is write protected"},
      {"9x, write protected", false, 0x100A, "The floppy disk is write protected"},
      {"NT, sector error", true, 27,
       "Failed to write sector on floppy disk (error: 27). Please make sure that:\n\n1) The floppy disk matches the "
       "image file (DD or HD)\n2) It's been formatted in the correct format (720, 1.44, etc)\n3) It doesn't contain "
       "any bad sectors"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string image = MakeImage("sys.exe", Pattern(1474560, 4), "d", 18);
    test::FakeDeviceApi api(1474560, 18);
    const std::vector<unsigned char> before = api.disk;
    if (c.nt) {
      api.failNtErrorAt = 2;
      api.ntError = c.error;
    } else {
      api.failTransferAt = 2;
      api.transferEax = c.error;
    }
    TestHatchDlg dialog({image}, image);
    dialog.makeDevice = [&](const std::string& drive) -> std::unique_ptr<FloppyDevice> {
      if (c.nt) return std::make_unique<NtFloppyDevice>(drive, api);
      return std::make_unique<Win9xFloppyDevice>(drive, api);
    };
    Run(dialog, [&](HWND w) {
      CreateAndAnswer(w, IDYES);
      Answer(c.message);
    });
    // The first chunk went through, the second failed: the rest of the disk is as it was.
    EXPECT_TRUE(std::equal(api.disk.begin() + 10240, api.disk.end(), before.begin() + 10240));
  }
}

TEST_F(CreateFloppy, StartedFromAFloppyRefusesWithoutItsWindow) {
  for (const char* path : {"A:\\disk.exe", "a:\\disk.exe", "b:disk.exe"}) {
    TestHatchDlg dialog({path}, path);
    dialog.makeDevice = [&](const std::string&) -> std::unique_ptr<FloppyDevice> { return nullptr; };
    Run(dialog, [&](HWND) { Answer("Copy the image file to the harddrive first"); }, false);
    EXPECT_EQ(dialog.endedProcessWith, -1) << path;
    EXPECT_FALSE(dialog.shown) << path;
    EXPECT_TRUE(dialog.drives.empty());
  }
}

// The box of a job's failure belongs to the progress window: that window
// takes no input, not even a Cancel that reaches it, until the box is
// answered; the "Create Floppy" window keeps answering; and the failure is
// never followed by the cancel notice.
TEST_F(CreateFloppy, AJobsFailureBoxIsOwnedByTheProgressWindowAndNeverEndsAsACancel) {
  const std::string failure =
      "Failed to write sector on floppy disk (error: 27). Please make sure that:\n\n1) The floppy disk matches the "
      "image file (DD or HD)\n2) It's been formatted in the correct format (720, 1.44, etc)\n3) It doesn't contain "
      "any bad sectors";
  const std::string image = MakeImage("owned.exe", Pattern(1474560, 6), "d", 18);
  test::FakeDeviceApi api(1474560, 18);
  api.failNtErrorAt = 2;
  api.ntError = 27;
  TestHatchDlg dialog({image}, image);
  dialog.makeDevice = [&](const std::string& drive) { return std::make_unique<NtFloppyDevice>(drive, api); };
  std::atomic<bool> noticeSeen{false};
  Run(dialog, [&](HWND w) {
    CreateAndAnswer(w, IDYES);
    HWND box = nullptr;
    ASSERT_TRUE(ui::WaitUntil([&] {
      box = ui::FindWindowOf(GetCurrentProcessId(), "#32770", kTitle);
      return box && ui::ItemText(box, 0xFFFF) == failure;
    })) << "no failure box";
    HWND progress = GetWindow(box, GW_OWNER);
    ASSERT_TRUE(progress) << "the box has no owner";
    EXPECT_EQ(ui::Text(progress), "Progress");
    EXPECT_FALSE(IsWindowEnabled(progress));
    EXPECT_TRUE(SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, ui::kDefaultTimeoutMs, nullptr))
        << "the Create Floppy window does not answer";
    PostMessageA(progress, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(SendMessageTimeoutA(progress, WM_NULL, 0, 0, SMTO_NORMAL, ui::kDefaultTimeoutMs, nullptr));
    EXPECT_TRUE(IsWindow(progress)) << "Cancel ended the progress window while the failure was shown";
    Answer(failure);
    // The program ends after the failure; no box may come before.
    ui::WaitUntil([&] {
      HWND other = ui::FindWindowOf(GetCurrentProcessId(), "#32770", kTitle);
      if (other && ui::ItemText(other, 0xFFFF) == "The operation was cancelled") noticeSeen = true;
      return noticeSeen || !IsWindow(w);
    });
  });
  EXPECT_FALSE(noticeSeen) << "the cancel notice followed the failure";
}

}  // namespace
}  // namespace dw
