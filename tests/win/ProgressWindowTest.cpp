// SPDX-License-Identifier: MIT
// The progress window driven from outside, as a user and the job see it:
// progress_host.exe shows it through the job runner, this program posts the
// job status messages to its owner (the runner's status window) and reads,
// clicks and presses keys through the UI driver.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <string>

#include "JobEvents.h"
#include "JobRunner.h"
#include "WindowMessages.h"
#include "ProgressIds.h"
#include "UiDriver.h"

namespace dw {
namespace {

std::string HostPath() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p = path;
  return p.substr(0, p.find_last_of("\\/") + 1) + "progress_host.exe";
}

class ProgressWindow : public ::testing::Test {
 protected:
  // Starts the host and waits for its progress window.
  void Show(const std::string& arguments) {
    if (host_) host_->Kill();
    host_ = std::make_unique<ui::Process>();
    ASSERT_TRUE(host_->Start(HostPath(), arguments));
    window_ = ui::WaitForDialog(host_->Id(), "Progress");
    ASSERT_TRUE(window_) << "no progress window";
    owner_ = GetWindow(window_, GW_OWNER);
    ASSERT_TRUE(owner_);
    // The job has set the transfer state.
    const std::string ready = "DiskwrightProgressHostReady." + std::to_string(host_->Id());
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, ready.c_str());
    ASSERT_TRUE(event) << "no " << ready;
    EXPECT_EQ(WaitForSingleObject(event, ui::kDefaultTimeoutMs), WAIT_OBJECT_0);
    CloseHandle(event);
  }
  void PostStatus(UINT message, WPARAM status) { ASSERT_TRUE(PostMessageA(owner_, message, status, 0)); }
  int ExitCode() {
    DWORD code = 0xFFFF;
    EXPECT_TRUE(host_->WaitForExit(&code)) << "the progress window did not close";
    return static_cast<int>(code);
  }
  bool TitleBecomes(const std::string& title) {
    return ui::WaitUntil([&] { return ui::Text(window_) == title; });
  }
  void TearDown() override {
    if (host_) host_->Kill();
  }

  std::unique_ptr<ui::Process> host_;
  HWND window_ = nullptr;
  HWND owner_ = nullptr;
};

TEST_F(ProgressWindow, ShowsItsInitialTextsUntilTheFirstStatus) {
  Show("\"1440 kB\" 0 0 0");
  EXPECT_EQ(ui::Text(window_), "Progress");
  EXPECT_EQ(ui::ItemText(window_, IDC_PROGRESS_STATUS), "Getting diskinfo...");
  EXPECT_EQ(ui::ItemText(window_, IDC_PROGRESS_AMOUNT), "0 kB copied (0 kB/sec)");
  EXPECT_EQ(ui::ItemText(window_, IDCANCEL), "Cancel");
  EXPECT_TRUE(ui::IsVisible(window_));
  EXPECT_TRUE(ui::ItemEnabled(window_, IDCANCEL));
  EXPECT_EQ(ui::Alpha(window_), 255);  // the fade effect is attached
  // A failure before the first chunk closes it with 1, still showing those texts.
  PostStatus(WM_READ_JOB_STATUS, JOB_FAILED);
  EXPECT_EQ(ExitCode(), 1);
}

TEST_F(ProgressWindow, ProgressShowsTheTransferStateAndTheTitle) {
  struct Case {
    const char* arguments;
    UINT message;
    const char* status;
    const char* amount;
    const char* title;
    int position;
  } cases[] = {
      {"\"1440 kB\" 620 310.0 42", WM_READ_JOB_STATUS, "Reading floppy (1440 kB)", "620 kB copied (310.0 kB/sec)",
       "Progress [42%]", 42},
      {"\"720 kB\" 10 0 1", WM_WRITE_JOB_STATUS, "Writing floppy (720 kB)", "10 kB copied (0 kB/sec)",
       "Progress [1%]", 1},
      {"\"1680 kB\" 1680 360.0 100", WM_READ_JOB_STATUS, "Reading floppy (1680 kB)", "1680 kB copied (360.0 kB/sec)",
       "Progress [100%]", 100},
      // An emergency read's retry pass, which counts from 0 again: its
      // sectors and its number in the status, and its name in the title.
      {"\"1440 kB\" 1440 480.0 40 5 2 3", WM_READ_JOB_STATUS, "Retrying 5 unreadable sectors, pass 2 of 3",
       "1440 kB copied (480.0 kB/sec)", "Retry pass 2 of 3 [40%]", 40},
      // The verify after a write: it names what it counts.
      {"\"1440 kB\" 360 90.0 25 0 0 0 1", WM_WRITE_JOB_STATUS, "Verifying floppy (1440 kB)",
       "360 kB verified (90.0 kB/sec)", "Verifying [25%]", 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Show(c.arguments);
    PostStatus(c.message, JOB_PROGRESS);
    ASSERT_TRUE(TitleBecomes(c.title)) << ui::Text(window_);
    EXPECT_EQ(ui::ItemText(window_, IDC_PROGRESS_STATUS), c.status);
    EXPECT_EQ(ui::ItemText(window_, IDC_PROGRESS_AMOUNT), c.amount);
    EXPECT_EQ(SendMessageA(GetDlgItem(window_, IDC_PROGRESS_BAR), PBM_GETPOS, 0, 0), c.position);
    PostStatus(c.message, JOB_DONE);
    EXPECT_EQ(ExitCode(), 0);
  }
}

TEST_F(ProgressWindow, ResultsOfTheWaysItCloses) {
  enum class Action { Done, Failed, CancelButton, EscapeKey };
  struct Case {
    Action action;
    int result;
  } cases[] = {{Action::Done, 0}, {Action::Failed, 1}, {Action::CancelButton, 2}, {Action::EscapeKey, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.action));
    Show("\"1440 kB\" 100 50.0 7");
    PostStatus(WM_READ_JOB_STATUS, JOB_PROGRESS);
    ASSERT_TRUE(TitleBecomes("Progress [7%]"));
    switch (c.action) {
      case Action::Done: PostStatus(WM_READ_JOB_STATUS, JOB_DONE); break;
      case Action::Failed: PostStatus(WM_WRITE_JOB_STATUS, JOB_FAILED); break;
      case Action::CancelButton: ui::Click(window_, IDCANCEL); break;
      case Action::EscapeKey: ui::PressKey(window_, VK_ESCAPE); break;
    }
    EXPECT_EQ(ExitCode(), c.result);
  }
}

// Enter, an OK command and unknown statuses never end the window while its job runs.
TEST_F(ProgressWindow, EnterAndUnknownStatusesLeaveItOpen) {
  Show("\"1440 kB\" 100 50.0 7");
  ui::PressKey(window_, VK_RETURN);
  PostMessageA(window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  PostStatus(WM_READ_JOB_STATUS, 3);
  PostStatus(WM_READ_JOB_STATUS, 0xFFFF);
  // A progress message after them shows they were all handled without closing,
  // and it rewrites the status line whatever it held.
  ASSERT_TRUE(ui::SetItemText(window_, IDC_PROGRESS_STATUS, "stale"));
  EXPECT_EQ(ui::ItemText(window_, IDC_PROGRESS_STATUS), "stale");
  PostStatus(WM_READ_JOB_STATUS, JOB_PROGRESS);
  ASSERT_TRUE(TitleBecomes("Progress [7%]"));
  EXPECT_EQ(ui::ItemText(window_, IDC_PROGRESS_STATUS), "Reading floppy (1440 kB)");
  EXPECT_TRUE(host_->Running());
  EXPECT_TRUE(ui::IsVisible(window_));
  ui::Click(window_, IDCANCEL);
  EXPECT_EQ(ExitCode(), 2);
}

// A Cancel that comes after the job has shown its failure is no cancel: the
// runner waits for the job and reports it as failed (1), not cancelled (2).
TEST_F(ProgressWindow, ACancelAfterTheJobsFailureEndsItAsFailed) {
  host_ = std::make_unique<ui::Process>();
  ASSERT_TRUE(host_->Start(HostPath(), "--failure-then-wait"));
  window_ = ui::WaitForDialog(host_->Id(), "Progress");
  ASSERT_TRUE(window_) << "no progress window";
  std::string seen;
  ASSERT_TRUE(ui::AnswerMessageBox(host_->Id(), "Diskwright", "The job failed", IDOK, ui::kDefaultTimeoutMs, &seen))
      << "message box text: " << seen;
  const std::string suffix = "." + std::to_string(host_->Id());
  HANDLE ready = OpenEventA(SYNCHRONIZE, FALSE, ("DiskwrightProgressHostReady" + suffix).c_str());
  HANDLE go = OpenEventA(EVENT_MODIFY_STATE, FALSE, ("DiskwrightProgressHostGo" + suffix).c_str());
  ASSERT_TRUE(ready && go);
  EXPECT_EQ(WaitForSingleObject(ready, ui::kDefaultTimeoutMs), WAIT_OBJECT_0);
  ui::Click(window_, IDCANCEL);
  EXPECT_TRUE(ui::WaitUntil([&] { return !IsWindow(window_); })) << "Cancel did not end the progress window";
  SetEvent(go);
  EXPECT_EQ(ExitCode(), 1);
  CloseHandle(ready);
  CloseHandle(go);
}

JobOutcome NoJob(JobKind, JobEnvironment&, JobEvents&, const JobDescription&) { return JobOutcome::Cancelled; }

class SilentSink : public MessageSink {
 public:
  MsgAnswer Show(const Message&) override { return MsgAnswer::Ok; }
};

// The statuses of `runner` waiting in this thread's queue, handled.
int HandleQueuedStatuses(const CJobRunner& runner) {
  int queued = 0;
  MSG msg;
  while (PeekMessageA(&msg, runner.StatusWindow(), WM_READ_JOB_STATUS, WM_WRITE_JOB_STATUS, PM_REMOVE)) {
    DispatchMessageA(&msg);
    ++queued;
  }
  return queued;
}

// A job that reports its sectors faster than the window handles them queues
// one progress status, whose handler reads the newest state, not one for
// each (painting waits for posted messages); the last status always goes out.
TEST(JobRunnerStatuses, OneProgressStatusWaitsAtATime) {
  JobEnvironment platform;
  SilentSink silent;
  CJobRunner runner(platform, silent, NoJob);
  ASSERT_TRUE(runner.StatusWindow());
  std::thread worker([&] {
    for (int i = 0; i < 2880; ++i) runner.OnJobStatus(JobKind::Read, JOB_PROGRESS);
    runner.OnJobStatus(JobKind::Read, JOB_DONE);
  });
  worker.join();
  EXPECT_EQ(HandleQueuedStatuses(runner), 2);
  // Once it is handled, the next progress goes out again.
  runner.OnJobStatus(JobKind::Write, JOB_PROGRESS);
  runner.OnJobStatus(JobKind::Write, JOB_PROGRESS);
  EXPECT_EQ(HandleQueuedStatuses(runner), 1);
}

// A click on the title bar without moving, as a user makes it: the window
// fades to 128 while the system's move runs and back to 255 at the next
// mouse movement over it.
TEST_F(ProgressWindow, ATitleBarClickFadesOutAndBackIn) {
  Show("\"1440 kB\" 0 0 0");
  ASSERT_EQ(ui::Alpha(window_), 255);
  POINT caption = ui::CaptionPoint(window_);
  ui::MouseMove(caption.x, caption.y);
  ASSERT_TRUE(ui::MouseDown(caption.x, caption.y));
  EXPECT_TRUE(ui::WaitUntil([&] { return ui::Alpha(window_) == 128; })) << "alpha " << ui::Alpha(window_);
  ASSERT_TRUE(ui::MouseUp(caption.x, caption.y));
  RECT r;
  GetWindowRect(window_, &r);
  ui::MouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_TRUE(ui::WaitUntil([&] { return ui::Alpha(window_) == 255; })) << "alpha " << ui::Alpha(window_);
  ui::Click(window_, IDCANCEL);
  EXPECT_EQ(ExitCode(), 2);
}

}  // namespace
}  // namespace dw

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  dw::ui::InstallScreenshotOnFailure();
  return RUN_ALL_TESTS();
}
