// SPDX-License-Identifier: MIT
#include "FadeEffect.h"

#include <mutex>

#include "Settings.h"
#include "WinApp.h"

namespace dw {

namespace {

// Fades a dragged window out and back in by stepping its layered alpha on worker threads. Attach
// stores the range and makes the window layered; OnWindowMessage then turns the messages of a
// title-bar drag into StartFade calls, whose thread procedures end in Fade. Windows share g_fade,
// so a fade continues from the opacity the previous one reached. Fades take turns on g_fadeTurn
// and are cut short through g_newestFade.
FadeState g_fade;
std::atomic<SetLayeredWindowAttributesFn> g_setAlpha{nullptr};
std::atomic<SetLayeredWindowAttributesFn> g_testSetAlpha{nullptr};
std::atomic<FadeSleepFn> g_testSleep{nullptr};
// Every fade takes a ticket; only the holder of the newest may step.
std::atomic<unsigned> g_newestFade{0};
std::mutex g_fadeTurn;
std::atomic<int> g_fadeThreads{0};

// The module is not freed, so the pointer stays valid; null where USER32 lacks the function.
SetLayeredWindowAttributesFn LookUpSetAlpha() {
  HMODULE user32 = LoadLibraryA("USER32.DLL");
  if (!user32) return nullptr;
  return reinterpret_cast<SetLayeredWindowAttributesFn>(
      reinterpret_cast<void*>(GetProcAddress(user32, "SetLayeredWindowAttributes")));
}

SetLayeredWindowAttributesFn SetAlphaFn() {
  SetLayeredWindowAttributesFn fn = g_testSetAlpha.load();
  return fn ? fn : g_setAlpha.load();
}

void SetAlpha(HWND window, int alpha) {
  if (SetLayeredWindowAttributesFn fn = SetAlphaFn()) fn(window, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
}

void FadeSleep(DWORD ms) {
  if (FadeSleepFn fn = g_testSleep.load()) return fn(ms);
  Sleep(ms);
}

// Without these bounds the cast to BYTE in SetAlpha would wrap: 263 would become 7, almost
// invisible.
int Clamp(int alpha) { return alpha < 0 ? 0 : alpha > 255 ? 255 : alpha; }

// Runs one fade towards `target` (direction -1 out, +1 in) while `ticket`
// is the newest fade.
void Fade(HWND window, int direction, std::atomic<bool>& running) {
  // The ticket is drawn before the lock, so a running fade notices it and leaves its loop. A fade
  // overtaken while it waits fails the check below and does nothing.
  const unsigned ticket = ++g_newestFade;
  running = true;
  std::lock_guard<std::mutex> turn(g_fadeTurn);  // the older fade stops within one step
  if (ticket == g_newestFade) {
    const int lowest = g_fade.lowest, full = g_fade.full;
    // Single precision, kept in memory so every step rounds the same way.
    volatile float step = static_cast<float>(full - lowest) * 0.1f;
    int current = Clamp(g_fade.current);
    g_fade.current = current;
    bool more = direction < 0 ? current > lowest : current < full;
    // With 128 to 255 the step is 12.7: fading out from 255, x runs 242.3, 229.6, 216.9 and alpha
    // 242, 230, 217, reaching 128 at the tenth step.
    volatile float x = static_cast<float>(current) + (direction < 0 ? -step : static_cast<float>(step));
    while (more && ticket == g_newestFade) {
      current = Clamp(static_cast<int>(x + 0.5f));
      g_fade.current = current;
      FadeSleep(g_fade.interval);
      SetAlpha(window, current);
      x = x + (direction < 0 ? -step : static_cast<float>(step));
      more = direction < 0 ? current > lowest : current < full;
    }
  }
  running = false;
}

unsigned FadeOutThread(void* window) {
  CFadeEffect::FadeOut(static_cast<HWND>(window));
  --g_fadeThreads;
  return 0;
}

unsigned FadeInThread(void* window) {
  CFadeEffect::FadeIn(static_cast<HWND>(window));
  --g_fadeThreads;
  return 0;
}

void StartFade(AFX_THREADPROC proc, HWND window) {
  // Counted before the thread exists, as it may finish before AfxBeginThread returns; a failed
  // start takes the count back.
  ++g_fadeThreads;
  if (!AfxBeginThread(proc, window)) --g_fadeThreads;
}

}  // namespace

FadeState& GetFadeState() { return g_fade; }

CFadeEffect::CFadeEffect(bool obeySetting) : obeySetting_(obeySetting) {
  g_fade.fadingOut = false;
  g_fade.fadingIn = false;
}

void CFadeEffect::SetHooks(SetLayeredWindowAttributesFn setAlpha, FadeSleepFn sleep) {
  g_testSetAlpha = setAlpha;
  g_testSleep = sleep;
}

bool CFadeEffect::FadeThreadsRunning() { return g_fadeThreads.load() > 0; }

void CFadeEffect::Attach(HWND window, int lowest, int full, DWORD interval) {
  if (obeySetting_ && g_settings.WindowFx == 0) return;
  if (!g_setAlpha.load()) g_setAlpha = LookUpSetAlpha();
  if (!g_setAlpha.load()) {
    available_ = false;
    return;
  }
  g_fade.lowest = lowest;
  g_fade.interval = interval;
  g_fade.full = full;
  g_fade.current = full;
  // The style comes first: SetLayeredWindowAttributes fails on a window that is not layered.
  SetWindowLongA(window, GWL_EXSTYLE, GetWindowLongA(window, GWL_EXSTYLE) | WS_EX_LAYERED);
  SetAlpha(window, full);
}

void CFadeEffect::OnWindowMessage(HWND window, UINT message, WPARAM wParam) {
  if (!available_) return;
  switch (message) {
    case WM_NCLBUTTONDOWN:
      dragging_ = true;
      break;
    case WM_SYSCOMMAND:
      // SC_MOVE | HTCAPTION: the move Windows starts for a title-bar drag.
      if (wParam == 0xF012 && dragging_) StartFade(FadeOutThread, window);
      break;
    case WM_SETCURSOR:
      // WM_SETCURSOR is not sent while the move loop holds the mouse capture, so the first one
      // afterwards ends the drag.
      if (!dragging_) break;
      dragging_ = false;
      if (g_fade.current < g_fade.full) StartFade(FadeInThread, window);
      break;
    default:
      break;
  }
}

void CFadeEffect::FadeOut(HWND window) { Fade(window, -1, g_fade.fadingOut); }

void CFadeEffect::FadeIn(HWND window) { Fade(window, +1, g_fade.fadingIn); }

}  // namespace dw
