// SPDX-License-Identifier: MIT
// The update check and the communicator in the test's own process against
// scripts/serve-online: where their link line leads once the reply is in.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "AppTestSupport.h"
#include "CommunicatorDlg.h"
#include "OnlineIds.h"
#include "OnlineTestSupport.h"
#include "UiDriver.h"
#include "UpdateCheckDlg.h"

namespace dw {
namespace apptest {
namespace {

void Serve(const char* file, const std::string& content) {
  ASSERT_TRUE(WriteFileBytes(ServerPath("plain", std::string("software/diskwright/") + file), content));
}

// Runs `dialog` modally until its reply is shown, then closes it.
void RunUntilAnswered(COnlineDialog& dialog, const char* caption, int resultId) {
  std::thread closer([&] {
    HWND window = ui::WaitForDialog(GetCurrentProcessId(), caption);
    EXPECT_TRUE(window);
    EXPECT_TRUE(ui::WaitUntil([&] { return ui::ItemEnabled(window, resultId); }));
    ui::Click(window, IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  closer.join();
}

// The dialogs ask the plain server, as the program's setting would name it.
OnlineSetup PlainServer() {
  return {[] { return "127.0.0.1:" + Env("DW_ONLINE_PLAIN_PORT"); }, "1.5.2"};
}

class OnlineDialog : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(Env("DW_ONLINE_PLAIN_PORT").empty()); }
};

TEST_F(OnlineDialog, UpdateLinkOpensLineOne) {
  Serve("index.txt", "https://127.0.0.1/get/diskwright-1.6.0.exe\n$VERSION\n1.6.0\n");
  CUpdateCheckDlg dialog(nullptr, PlainServer());
  RunUntilAnswered(dialog, "Checking Updates", IDC_UPDATE_HISTORY);
  EXPECT_EQ(dialog.LinkLine().GetTarget(), "https://127.0.0.1/get/diskwright-1.6.0.exe");
  EXPECT_EQ(dialog.LinkLine().TextColour(), RGB(0, 0, 255));
}

TEST_F(OnlineDialog, CommunicatorLinkOpensLineTwoAndOnlyAWebAddress) {
  Serve("communicator.txt", "News\nhttp://127.0.0.1/news\nm\n");
  {
    CCommunicatorDlg dialog(nullptr, PlainServer());
    RunUntilAnswered(dialog, "Communicator", IDC_COMMUNICATOR_MESSAGE);
    EXPECT_EQ(dialog.LinkLine().GetTarget(), "http://127.0.0.1/news");
  }
  Serve("communicator.txt", "News\nfile:///C:/windows/notepad.exe\nm\n");
  {
    CCommunicatorDlg dialog(nullptr, PlainServer());
    RunUntilAnswered(dialog, "Communicator", IDC_COMMUNICATOR_MESSAGE);
    EXPECT_EQ(dialog.LinkLine().GetTarget().find("file:"), std::string::npos);
  }
}

}  // namespace
}  // namespace apptest
}  // namespace dw
