// SPDX-License-Identifier: MIT
// Runs a modal window of this process while a script drives it from a second
// thread through the UI driver; the window is closed afterwards if the
// script left it open.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

#include "Dialog.h"
#include "UiDriver.h"

namespace dw {
namespace apptest {

inline INT_PTR RunDriven(CDialog& dialog, const std::function<void(HWND)>& script) {
  std::atomic<bool> done{false};
  std::thread driver([&] {
    HWND window = nullptr;
    ui::WaitUntil([&] {
      window = dialog.GetSafeHwnd();
      return window && IsWindowVisible(window);
    });
    if (window) script(window);
    else ADD_FAILURE() << "the window did not open";
    if (window && IsWindow(window)) PostMessageA(window, WM_CLOSE, 0, 0);
    done = true;
  });
  const INT_PTR result = dialog.DoModal();
  driver.join();
  EXPECT_TRUE(done);
  return result;
}

}  // namespace apptest
}  // namespace dw
