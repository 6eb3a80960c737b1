// SPDX-License-Identifier: MIT
// diskwright.exe's online dialogs against a hostile server on 127.0.0.1
// (hostile-server, started by with-online-servers): a reply without end, one
// of 10 MB, header lines without end, a line of 200,000 characters, a server
// that never answers or trickles, and error statuses each end as a failed
// transfer with nothing of the reply shown, while the program stays responsive and a floppy write started
// meanwhile completes byte for byte.
#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <string>

#include "AppTestSupport.h"
#include "DiskwrightIds.h"
#include "OnlineIds.h"
#include "OnlineTestSupport.h"
#include "UiDriver.h"

namespace dw {
namespace apptest {
namespace {

constexpr const char* kTransferFailed = "Unable to complete transfer, try again later";
constexpr const char* kConnecting = "Connecting to server...";
// Longer than any of the program's time-outs.
constexpr DWORD kReplyWaitMs = 120000;

void SetMode(const char* mode) {
  ASSERT_TRUE(WriteFileBytes(WindowsPath(Env("DW_ONLINE_HOSTILE_MODE")), mode)) << mode;
}

// The time a message sent to `window` takes to be answered (the window
// thread is back in its message loop), or -1 when it is not answered in 5 s.
long RoundTripMs(HWND window) {
  const DWORD start = GetTickCount();
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer)) return -1;
  return static_cast<long>(GetTickCount() - start);
}

// How many requests the server has seen end.
int ClosedRequests() {
  const std::string log = ReadFileBytes(ServerPath("hostile.log"));
  int n = 0;
  for (size_t at = log.find(": closed\n"); at != std::string::npos; at = log.find(": closed\n", at + 1)) ++n;
  return n;
}

class HostileServer : public OnlineProgram {
 protected:
  HostileServer() : OnlineProgram("DW_ONLINE_HOSTILE_PORT") {}

  // The most memory the program has held so far (its peak working set), in bytes.
  size_t PeakMemory() {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, app_.Id());
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    const BOOL got = process && GetProcessMemoryInfo(process, &counters, sizeof counters);
    if (process) CloseHandle(process);
    EXPECT_TRUE(got);
    return counters.PeakWorkingSetSize;
  }

  // Opens the dialog of `command` and waits for its request to end: the
  // milliseconds it took, or -1 when it did not end within `waitMs`.
  long RequestMs(WORD command, const char* caption, DWORD waitMs, HWND* dialog) {
    *dialog = Open(command, caption);
    if (!*dialog) return -1;
    const DWORD start = GetTickCount();
    const bool ended = ui::WaitUntil([&] {
      return ui::ItemText(*dialog, IDC_ONLINE_STATUS) != kConnecting || ui::ItemVisible(*dialog, IDC_ONLINE_LINK);
    }, waitMs);
    return ended ? static_cast<long>(GetTickCount() - start) : -1;
  }
};

// A server that sends header lines without end, or a body without end, as
// fast as the client takes them: the request ends at once as a failed
// transfer, and the program's memory stays where it was.
TEST_F(HostileServer, AFloodEndsAtOnceWithinBoundedMemory) {
  for (const char* mode : {"headflood", "endless"}) {
    SCOPED_TRACE(mode);
    SetMode(mode);
    const size_t before = PeakMemory();
    HWND dialog = nullptr;
    const long ms = RequestMs(ID_COMMUNICATOR, "Communicator", 20000, &dialog);
    ASSERT_TRUE(dialog);
    const size_t after = PeakMemory();
    std::printf("%s: ended after %ld ms; peak memory %zu kB before, %zu kB after\n", mode, ms, before / 1024,
                after / 1024);
    EXPECT_GE(ms, 0) << "no end within 20 s";
    EXPECT_EQ(ui::ItemText(dialog, IDC_ONLINE_STATUS), kTransferFailed);
    EXPECT_LT(after, before + 16 * 1024 * 1024) << "the reply was kept";
    Close(dialog);
  }
}

// A server that sends a short reply one byte every 5 seconds: the request,
// a GET or the feedback's POST, ends at its deadline of 60 s from its start
// as a failed transfer, however long the reply would take.
TEST_F(HostileServer, ATricklingServerIsCutOffAtTheDeadline) {
  SetMode("trickle");
  HWND dialog = nullptr;
  const long ms = RequestMs(ID_COMMUNICATOR, "Communicator", kReplyWaitMs, &dialog);
  ASSERT_TRUE(dialog);
  std::printf("trickle, Communicator: ended after %ld ms\n", ms);
  EXPECT_GE(ms, 55000);
  EXPECT_LE(ms, 70000);
  EXPECT_EQ(ui::ItemText(dialog, IDC_ONLINE_STATUS), kTransferFailed);
  EXPECT_EQ(ui::ItemText(dialog, IDC_COMMUNICATOR_MESSAGE), "");
  Close(dialog);

  HWND form = Open(ID_FEEDBACK, "Feedback");
  ASSERT_TRUE(form);
  ui::SetItemText(form, IDC_FEEDBACK_COMMENT, "hello");
  const DWORD start = GetTickCount();
  ui::Click(form, IDC_FEEDBACK_SUBMIT);
  EXPECT_TRUE(ui::WaitUntil([&] { return ui::ItemText(form, IDC_ONLINE_STATUS) == kTransferFailed; }, kReplyWaitMs));
  const DWORD postMs = GetTickCount() - start;
  std::printf("trickle, Feedback: ended after %lu ms\n", postMs);
  EXPECT_GE(postMs, 55000u);
  EXPECT_LE(postMs, 70000u);
  EXPECT_EQ(ui::ItemText(form, IDC_FEEDBACK_COMMENT), "hello");
  Close(form, IDCANCEL);
}

TEST_F(HostileServer, EveryBadReplyEndsAsAFailedTransferAndShowsNothing) {
  const struct {
    const char* mode;
    WORD command;
    const char* caption;
    int resultId;
  } cases[] = {
      {"endless", ID_CHECK_UPDATES, "Checking Updates", IDC_UPDATE_HISTORY},
      {"endless", ID_COMMUNICATOR, "Communicator", IDC_COMMUNICATOR_MESSAGE},
      {"big", ID_CHECK_UPDATES, "Checking Updates", IDC_UPDATE_HISTORY},
      {"longline", ID_COMMUNICATOR, "Communicator", IDC_COMMUNICATOR_MESSAGE},
      {"404", ID_CHECK_UPDATES, "Checking Updates", IDC_UPDATE_HISTORY},
      {"500", ID_CHECK_UPDATES, "Checking Updates", IDC_UPDATE_HISTORY},
      {"404", ID_COMMUNICATOR, "Communicator", IDC_COMMUNICATOR_MESSAGE},
      {"500", ID_COMMUNICATOR, "Communicator", IDC_COMMUNICATOR_MESSAGE},
      {"silent", ID_COMMUNICATOR, "Communicator", IDC_COMMUNICATOR_MESSAGE},
      {"headflood", ID_CHECK_UPDATES, "Checking Updates", IDC_UPDATE_HISTORY},
      {"headflood", ID_COMMUNICATOR, "Communicator", IDC_COMMUNICATOR_MESSAGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + ", " + c.caption);
    SetMode(c.mode);
    HWND dialog = Open(c.command, c.caption);
    ASSERT_TRUE(dialog);
    const DWORD start = GetTickCount();
    long slowest = 0;
    const bool ended = ui::WaitUntil([&] {
      const long trip = RoundTripMs(dialog);
      if (trip < 0 || trip > slowest) slowest = trip < 0 ? 5000 : trip;
      return ui::ItemText(dialog, IDC_ONLINE_STATUS) != kConnecting || ui::ItemVisible(dialog, IDC_ONLINE_LINK);
    }, kReplyWaitMs);
    ASSERT_TRUE(ended) << "no outcome";
    const long trip = RoundTripMs(dialog);
    std::printf("%s, %s: ended after %lu ms; slowest round trip meanwhile %ld ms, afterwards %ld ms\n", c.mode,
                c.caption, GetTickCount() - start, slowest, trip);
    EXPECT_LT(slowest, 5000) << "the dialog stopped answering";
    EXPECT_GE(trip, 0) << "the dialog does not answer";
    EXPECT_EQ(ui::ItemText(dialog, IDC_ONLINE_STATUS), kTransferFailed);
    EXPECT_TRUE(ui::ItemVisible(dialog, IDC_ONLINE_STATUS));
    EXPECT_FALSE(ui::ItemVisible(dialog, IDC_ONLINE_LINK));
    EXPECT_FALSE(ui::ItemEnabled(dialog, c.resultId));
    EXPECT_EQ(ui::ItemText(dialog, c.resultId), "");
    Close(dialog);
  }
}

// A form posted to a server that never answers, or answers 500, has not
// arrived: the form stays for another Submit.
TEST_F(HostileServer, FeedbackWithoutASuccessfulAnswerKeepsTheForm) {
  for (const char* mode : {"silent", "500", "404", "headflood"}) {
    SCOPED_TRACE(mode);
    SetMode(mode);
    HWND form = Open(ID_FEEDBACK, "Feedback");
    ASSERT_TRUE(form);
    ui::SetItemText(form, IDC_FEEDBACK_COMMENT, "hello");
    ui::Click(form, IDC_FEEDBACK_SUBMIT);
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::ItemText(form, IDC_ONLINE_STATUS) == kTransferFailed; }, kReplyWaitMs))
        << ui::ItemText(form, IDC_ONLINE_STATUS);
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::ItemEnabled(form, IDC_FEEDBACK_SUBMIT); }));
    EXPECT_EQ(ui::ItemText(form, IDC_FEEDBACK_COMMENT), "hello");
    Close(form, IDCANCEL);
  }
}

// A message within the size limit whose one line is 50,000 characters long:
// it is shown whole, in lines of at most 1,024 characters.
TEST_F(HostileServer, AVeryLongLineIsShownInBoundedLines) {
  SetMode("wide");
  HWND dialog = Open(ID_COMMUNICATOR, "Communicator");
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(ui::WaitUntil([&] { return ui::ItemEnabled(dialog, IDC_COMMUNICATOR_MESSAGE); }, kReplyWaitMs));
  EXPECT_GE(RoundTripMs(dialog), 0);
  EXPECT_EQ(ui::ItemText(dialog, IDC_ONLINE_STATUS), "Connection established");
  std::string line;
  for (int i = 0; i < 5000; ++i) line += "abcdefghi ";
  std::string expected;
  for (size_t at = 0; at < line.size(); at += 1024) expected += (at ? "\r\n" : "") + line.substr(at, 1024);
  const int length = static_cast<int>(SendMessageA(GetDlgItem(dialog, IDC_COMMUNICATOR_MESSAGE), WM_GETTEXTLENGTH, 0, 0));
  std::string shown(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(GetDlgItem(dialog, IDC_COMMUNICATOR_MESSAGE), WM_GETTEXT, shown.size(), reinterpret_cast<LPARAM>(&shown[0]));
  shown.resize(static_cast<size_t>(length));
  EXPECT_TRUE(shown == expected) << shown.size() << " characters shown, " << expected.size() << " expected";
  Close(dialog);
}

// While requests hang on the server (their dialogs already closed), a write
// from the main window runs to its end and the disk is the image; the
// requests end by themselves and the program runs on.
TEST_F(HostileServer, AWriteWhileRequestsHangCompletesByteExact) {
  const std::string floppy = WindowsPath(Env("DW_FLOPPY_A"));
  ASSERT_FALSE(Env("DW_FLOPPY_A").empty());
  ASSERT_TRUE(WriteFileBytes(floppy, std::string(kFloppyBytes, '\0')));
  const std::string image = WorkFolder("hostile") + "write.img";
  const std::string disk = NumberedDisk(kFloppyBytes, 77);
  ASSERT_TRUE(WriteFileBytes(image, disk));
  const int closedBefore = ClosedRequests();
  for (const char* mode : {"endless", "silent"}) {
    SetMode(mode);
    HWND dialog = Open(ID_COMMUNICATOR, "Communicator");
    ASSERT_TRUE(dialog);
    Close(dialog);
  }
  COPYDATASTRUCT data = {0, static_cast<DWORD>(image.size() + 1), const_cast<char*>(image.c_str())};
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutA(main_, WM_COPYDATA, 1, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 5000, &answer));
  ASSERT_TRUE(ui::WaitUntil([&] { return ui::ItemEnabled(main_, IDC_START_WRITE); }));
  ui::Click(main_, IDC_START_WRITE);
  ASSERT_TRUE(app_.Answer("This will overwrite the content of the floppy disk that is currently in the drive.\n"
                          "Are you sure you want to do this?",
                          IDYES));
  EXPECT_TRUE(ui::WaitUntil([&] { return IsWindowEnabled(main_) && ReadFileBytes(floppy) == disk; }, 60000))
      << "the disk is not the image";
  EXPECT_GE(RoundTripMs(main_), 0);
  // Both requests end, and the program runs on.
  EXPECT_TRUE(ui::WaitUntil([&] { return ClosedRequests() == closedBefore + 2; }, kReplyWaitMs))
      << "the requests did not end";
  EXPECT_TRUE(app_.Running());
  EXPECT_GE(RoundTripMs(main_), 0);
}

}  // namespace
}  // namespace apptest
}  // namespace dw
