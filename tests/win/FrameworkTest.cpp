// SPDX-License-Identifier: MIT
// The framework's small services: strings of any length from the string
// table, message boxes captioned with the application title (from a worker
// thread, answered through the UI driver), worker threads, mutex and lock.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "Messages.h"
#include "Sync.h"
#include "UiDriver.h"
#include "WinApp.h"

namespace dw {
namespace {

// Framework services are checked against results known by other means: loaded strings against the
// message table, box answers against the button pressed, locks and threads against shared atomics.
// Where a call blocks, a worker makes it while the test thread plays the other side and polls with
// a time limit. The workers use structs on the test's stack, so a test must see its worker's last
// signal before it leaves the scope.
TEST(StringTable, LoadsLongAndShortStringsAndReportsMissingOnes) {
  struct Case {
    UINT id;
  } cases[] = {{IDS_WRITE_SECTOR_CHECK}, {IDS_TIP_COMPATIBLE}, {IDS_APP_TITLE}, {IDS_CANCELLED}};
  for (const Case& c : cases) EXPECT_EQ(LoadResString(c.id), MessageText(static_cast<int>(c.id))) << c.id;
  std::string text = "left";
  EXPECT_FALSE(LoadResString(4321, &text));
  EXPECT_EQ(text, "");
}

struct BoxRun {
  std::string text;
  UINT type;
  // Zero means no answer yet; the button codes used here are all nonzero.
  std::atomic<int> answer{0};
};

unsigned ShowBox(void* p) {
  auto* run = static_cast<BoxRun*>(p);
  run->answer = AfxMessageBox(run->text, run->type);
  return 0;
}

TEST(MessageBoxes, CaptionIsTheApplicationTitleAndTheAnswerComesBack) {
  struct Case {
    std::string text;
    UINT type;
    int button;
  } cases[] = {
      {FormatMessageId(IDS_REPLACE_FILE, {"C:\\x.img"}), MB_YESNO | MB_ICONQUESTION, IDNO},
      {FormatMessageId(IDS_REPLACE_FILE, {"C:\\x.img"}), MB_YESNO | MB_ICONQUESTION, IDYES},
      {MessageText(IDS_CANCELLED), MB_OK | MB_ICONEXCLAMATION, IDOK},
  };
  for (const Case& c : cases) {
    BoxRun run;
    run.text = c.text;
    run.type = c.type;
    // The box blocks its caller until a button is pressed, so a worker shows it and this thread
    // stays free to press.
    ASSERT_TRUE(AfxBeginThread(ShowBox, &run));
    std::string seen;
    ASSERT_TRUE(ui::AnswerMessageBox(GetCurrentProcessId(), "Diskwright", c.text, c.button, ui::kDefaultTimeoutMs,
                                     &seen))
        << seen;
    EXPECT_TRUE(ui::WaitUntil([&] { return run.answer != 0; }));
    EXPECT_EQ(run.answer, c.button);
  }
}

struct LockRun {
  CMutex* mutex;
  // 0 until the worker owns the mutex, 1 while it holds it, 2 when the test tells it to let go.
  std::atomic<int> stage{0};
};

unsigned HoldTheLock(void* p) {
  auto* run = static_cast<LockRun*>(p);
  CSingleLock lock(run->mutex, TRUE);
  run->stage = 1;
  while (run->stage == 1) Sleep(1);
  return 0;  // the lock goes with the thread's stack
}

TEST(Sync, ANamedMutexIsSharedAndItsLockWaits) {
  CMutex mutex(FALSE, "DW_framework_test");
  ASSERT_TRUE(mutex.Handle());
  CMutex same(FALSE, "DW_framework_test");
  // Must directly follow the second constructor, before another call can replace the last error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

  LockRun run;
  run.mutex = &mutex;
  ASSERT_TRUE(AfxBeginThread(HoldTheLock, &run));
  ASSERT_TRUE(ui::WaitUntil([&] { return run.stage == 1; }));
  // The lock goes through the second object, so being refused shows that both names lead to one
  // mutex. The holder has to be another thread, because a Windows mutex lets its owner in again.
  CSingleLock lock(&same);
  EXPECT_FALSE(lock.Lock(50));  // held by the worker
  run.stage = 2;
  EXPECT_TRUE(lock.Lock(5000));
  EXPECT_TRUE(lock.IsLocked());
  EXPECT_TRUE(lock.Unlock());
  EXPECT_FALSE(lock.IsLocked());
}

unsigned Bump(void* p) {
  ++*static_cast<std::atomic<int>*>(p);
  return 0;
}

TEST(Threads, WorkersRunTheirProcedure) {
  std::atomic<int> count{0};
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(AfxBeginThread(Bump, &count, i % 2 ? THREAD_PRIORITY_NORMAL : THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_TRUE(ui::WaitUntil([&] { return count == 8; }));
}

}  // namespace
}  // namespace dw
