// SPDX-License-Identifier: MIT
// What the online tests share: the servers that with-online-servers started
// (their folders and ports come in the environment) and the Server setting.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "AppTestSupport.h"
#include "UiDriver.h"

namespace dw {
namespace apptest {

inline std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A path below the folder of the server `name` ("plain", "slow", ...), or
// next to it for its log ("plain.log" with an empty `name`), as a Windows path.
inline std::string ServerPath(const std::string& name, const std::string& below = "") {
  return WindowsPath(Env("DW_ONLINE_DIR") + "/" + name + (below.empty() ? "" : "/" + below));
}

// Points diskwright at 127.0.0.1 and the port in the environment variable `portVariable`.
inline bool UseServer(const char* portVariable) {
  return SetUserString("Software\\Morvane Software\\Diskwright\\Settings", "Server",
                       "127.0.0.1:" + Env(portVariable));
}

// The program with its main window, pointed at the server whose port is in
// the environment variable given; at the end of each test the window still
// answers and the program closes normally.
class OnlineProgram : public ::testing::Test {
 protected:
  explicit OnlineProgram(const char* portVariable) : portVariable_(portVariable) {}
  void SetUp() override {
    MarkVersionAnswered();
    ASSERT_TRUE(UseServer(portVariable_));
    ASSERT_TRUE(app_.Start(""));
    main_ = app_.WaitForMainWindow();
    ASSERT_TRUE(main_);
  }
  void TearDown() override {
    if (!main_) return;
    EXPECT_EQ(ui::Text(main_), "Diskwright");
    PostMessageA(main_, WM_CLOSE, 0, 0);
    EXPECT_EQ(app_.ExitCode(), 0);
  }

  // Opens an online dialog from the Help menu: modal, owned by the main window.
  HWND Open(WORD command, const char* caption) {
    PostMessageA(main_, WM_COMMAND, command, 0);
    HWND dialog = ui::WaitForDialog(app_.Id(), caption);
    EXPECT_TRUE(dialog) << caption;
    if (dialog) {
      EXPECT_EQ(GetWindow(dialog, GW_OWNER), main_) << caption;
    }
    return dialog;
  }
  static bool Closed(HWND dialog) {
    return ui::WaitUntil([&] { return !IsWindow(dialog); });
  }
  void Close(HWND dialog, int button = IDOK) {
    ui::Click(dialog, button);
    EXPECT_TRUE(Closed(dialog));
  }

  Diskwright app_;
  HWND main_ = nullptr;

 private:
  const char* portVariable_;
};

}  // namespace apptest
}  // namespace dw
