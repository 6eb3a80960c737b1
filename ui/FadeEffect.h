// SPDX-License-Identifier: MIT
// The window fade effect: a window becomes semi-transparent while it is
// dragged by its title bar and fades back to opaque afterwards, in steps of
// `interval` ms on short worker threads that only call
// SetLayeredWindowAttributes on the window's handle.
#pragma once

#include <windows.h>

#include <atomic>

namespace dw {

using SetLayeredWindowAttributesFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
using FadeSleepFn = void (*)(DWORD ms);

// Process-wide fade state, shared by every window (one is dragged at a time).
struct FadeState {
  std::atomic<int> lowest{128};
  std::atomic<int> full{255};
  std::atomic<int> current{255};
  std::atomic<DWORD> interval{10};
  std::atomic<bool> fadingOut{false};
  std::atomic<bool> fadingIn{false};
};
FadeState& GetFadeState();

class CFadeEffect {
 public:
  // `obeySetting`: false for programs that fade whatever WindowFx says.
  explicit CFadeEffect(bool obeySetting = true);
  virtual ~CFadeEffect() = default;

  // Makes the window layered and opaque and sets the process-wide values;
  // nothing when WindowFx is 0, and the object turns unavailable when the
  // system lacks SetLayeredWindowAttributes.
  void Attach(HWND window, int lowest, int full, DWORD interval);
  // Called for every message of the window before its normal processing.
  void OnWindowMessage(HWND window, UINT message, WPARAM wParam);

  bool Available() const { return available_; }
  bool Dragging() const { return dragging_; }

  // The fades themselves, each run on its own thread by OnWindowMessage.
  // A newer fade (either direction) makes a running one stop before its
  // next step; the newer one starts when the older has stopped, from the
  // opacity reached. One lock orders them, so no two fades wait for each other.
  static void FadeOut(HWND window);
  static void FadeIn(HWND window);

  // Tests replace the system calls (both null restores them).
  static void SetHooks(SetLayeredWindowAttributesFn setAlpha, FadeSleepFn sleep);
  // True while a fade thread started by OnWindowMessage has not finished.
  static bool FadeThreadsRunning();

 private:
  bool available_ = true;
  bool dragging_ = false;
  bool obeySetting_;
};

}  // namespace dw
