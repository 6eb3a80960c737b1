// SPDX-License-Identifier: MIT
// The fade effect and the dialog base classes: the exact alpha sequences, the
// newest fade winning without the two fades waiting for each other, and real
// layered dialogs, tooltips and a property sheet under Wine.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "FadeEffect.h"
#include "Messages.h"
#include "MyDialog.h"
#include "MyPropertySheet.h"
#include "Settings.h"
#include "WinApp.h"
#include "test_dialogs.h"

namespace dw {
namespace {

// ---- recorded fades (no window) --------------------------------------------

std::mutex g_recordMutex;
std::vector<int> g_alphas;
std::function<void(int)> g_onAlpha;

BOOL WINAPI RecordAlpha(HWND, COLORREF, BYTE alpha, DWORD flags) {
  EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
  {
    std::lock_guard<std::mutex> lock(g_recordMutex);
    g_alphas.push_back(alpha);
  }
  if (g_onAlpha) g_onAlpha(alpha);
  return TRUE;
}

void NoSleep(DWORD) {}

class FadeSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    g_alphas.clear();
    g_onAlpha = nullptr;
    CFadeEffect::SetHooks(RecordAlpha, NoSleep);
    FadeState& s = GetFadeState();
    s.lowest = 128;
    s.full = 255;
    s.interval = 10;
  }
  void TearDown() override {
    g_onAlpha = nullptr;
    CFadeEffect::SetHooks(nullptr, nullptr);
  }
  static std::vector<int> Alphas() {
    std::lock_guard<std::mutex> lock(g_recordMutex);
    return g_alphas;
  }
};

TEST_F(FadeSequence, OutAndInSetTheExactAlphas) {
  struct Case {
    bool out;
    int start;
    std::vector<int> alphas;
  } cases[] = {
      {true, 255, {242, 230, 217, 204, 192, 179, 166, 153, 141, 128}},
      {false, 128, {141, 153, 166, 179, 191, 204, 217, 230, 242, 255}},
      {true, 300, {242, 230, 217, 204, 192, 179, 166, 153, 141, 128}},  // clamped to 255 first
      {true, 128, {}},                                                  // already at the lowest
      {false, 255, {}},                                                 // already opaque
      {true, 200, {187, 175, 162, 149, 137, 124}},
  };
  for (const Case& c : cases) {
    g_alphas.clear();
    GetFadeState().current = c.start;
    if (c.out)
      CFadeEffect::FadeOut(nullptr);
    else
      CFadeEffect::FadeIn(nullptr);
    EXPECT_EQ(Alphas(), c.alphas) << (c.out ? "out from " : "in from ") << c.start;
    EXPECT_FALSE(GetFadeState().fadingOut);
    EXPECT_FALSE(GetFadeState().fadingIn);
  }
}

TEST_F(FadeSequence, FadeInFromZeroAfterClamping) {
  GetFadeState().current = -5;
  CFadeEffect::FadeIn(nullptr);
  std::vector<int> a = Alphas();
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a.front(), 13);
  EXPECT_EQ(a.back(), 255);
  EXPECT_EQ(GetFadeState().current, 255);
}

// A fade in the other direction that starts while one runs: the running one
// stops before its next step, the new one goes on from the opacity reached.
TEST_F(FadeSequence, TheNewestFadeWins) {
  struct Case {
    bool firstOut;
    int start;
    std::vector<int> alphas;
  } cases[] = {
      {true, 255, {242, 230, 217, 230, 242, 255}},
      {false, 128, {141, 153, 166, 153, 141, 128}},
  };
  for (const Case& c : cases) {
    g_alphas.clear();
    GetFadeState().current = c.start;
    std::thread second;
    std::atomic<bool>& secondRunning = c.firstOut ? GetFadeState().fadingIn : GetFadeState().fadingOut;
    int calls = 0;
    g_onAlpha = [&](int) {
      if (++calls != 3) return;
      second = std::thread(c.firstOut ? CFadeEffect::FadeIn : CFadeEffect::FadeOut, nullptr);
      while (!secondRunning) Sleep(1);  // it has taken its turn ticket
    };
    std::thread first(c.firstOut ? CFadeEffect::FadeOut : CFadeEffect::FadeIn, nullptr);
    first.join();
    g_onAlpha = nullptr;
    second.join();
    EXPECT_EQ(Alphas(), c.alphas);
    EXPECT_FALSE(GetFadeState().fadingOut);
    EXPECT_FALSE(GetFadeState().fadingIn);
  }
}

// Many fades started back to back all end (no two wait for each other) and
// the last one started decides the final opacity.
TEST_F(FadeSequence, BackToBackFadesNeverDeadlock) {
  GetFadeState().current = 255;
  std::vector<std::thread> threads;
  for (int i = 0; i < 20; ++i) threads.emplace_back(i % 2 ? CFadeEffect::FadeIn : CFadeEffect::FadeOut, nullptr);
  for (std::thread& t : threads) t.join();
  std::thread last(CFadeEffect::FadeOut, nullptr);
  last.join();
  EXPECT_EQ(GetFadeState().current, 128);
  EXPECT_FALSE(GetFadeState().fadingOut);
  EXPECT_FALSE(GetFadeState().fadingIn);
}

// ---- real dialogs ----------------------------------------------------------

// A CMyDialog that runs a test body inside its modal run, then ends.
class ScriptedDialog : public CMyDialog {
 public:
  explicit ScriptedDialog(std::function<void(ScriptedDialog&)> body)
      : CMyDialog(IDD_TEST_DIALOG, nullptr), body_(std::move(body)) {}
  BOOL OnInitDialog() override {
    CMyDialog::OnInitDialog();
    Post(WM_APP);
    return TRUE;
  }
  bool WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == WM_APP) {
      body_(*this);
      EndDialog(IDOK);
      *result = 0;
      return true;
    }
    return CMyDialog::WindowProc(message, wParam, lParam, result);
  }

 private:
  std::function<void(ScriptedDialog&)> body_;
};

LONG ExStyle(HWND w) { return GetWindowLongA(w, GWL_EXSTYLE); }

int Alpha(HWND w) {
  BYTE alpha = 0;
  DWORD flags = 0;
  if (!GetLayeredWindowAttributes(w, nullptr, &alpha, &flags)) return -1;
  return alpha;
}

void WaitForFades() {
  DWORD deadline = GetTickCount() + 5000;
  while (CFadeEffect::FadeThreadsRunning() && GetTickCount() < deadline) Sleep(5);
  EXPECT_FALSE(CFadeEffect::FadeThreadsRunning());
}

// TTM_GETTEXT of comctl32 5 gives at most 80 characters back; the tool keeps
// the whole text.
void ExpectToolText(const std::string& got, const std::string& want) {
  ASSERT_GE(got.size(), std::min<size_t>(want.size(), 79u));
  EXPECT_EQ(got, want.substr(0, got.size()));
}

class DialogFade : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = g_settings; }
  void TearDown() override { g_settings = saved_; }
  Settings saved_;
};

TEST_F(DialogFade, DragFadesTheLayeredWindowOutAndBackIn) {
  g_settings.WindowFx = 1;
  ScriptedDialog dialog([](ScriptedDialog& d) {
    HWND w = d.GetSafeHwnd();
    ASSERT_TRUE(ExStyle(w) & WS_EX_LAYERED);
    EXPECT_EQ(Alpha(w), 255);
    // A title-bar press, then the system move Windows starts for it.
    d.Fade().OnWindowMessage(w, WM_NCLBUTTONDOWN, HTCAPTION);
    EXPECT_TRUE(d.Fade().Dragging());
    d.Fade().OnWindowMessage(w, WM_SYSCOMMAND, 0xF012);
    WaitForFades();
    EXPECT_EQ(Alpha(w), 128);
    // The first WM_SETCURSOR after the move, through the dialog's own routing.
    d.Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_FALSE(d.Fade().Dragging());
    WaitForFades();
    EXPECT_EQ(Alpha(w), 255);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(DialogFade, OtherSystemCommandsAndCursorsWithoutDragDoNothing) {
  g_settings.WindowFx = 1;
  ScriptedDialog dialog([](ScriptedDialog& d) {
    HWND w = d.GetSafeHwnd();
    d.Fade().OnWindowMessage(w, WM_SYSCOMMAND, 0xF012);  // no press first
    d.Fade().OnWindowMessage(w, WM_NCLBUTTONDOWN, HTCAPTION);
    d.Fade().OnWindowMessage(w, WM_SYSCOMMAND, SC_MOVE);  // not the title-bar drag
    WaitForFades();
    EXPECT_EQ(Alpha(w), 255);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(DialogFade, WindowFxOffLeavesTheWindowOpaqueAndNotLayered) {
  g_settings.WindowFx = 0;
  ScriptedDialog dialog([](ScriptedDialog& d) {
    HWND w = d.GetSafeHwnd();
    EXPECT_FALSE(ExStyle(w) & WS_EX_LAYERED);
    d.Fade().OnWindowMessage(w, WM_NCLBUTTONDOWN, HTCAPTION);
    d.Fade().OnWindowMessage(w, WM_SYSCOMMAND, 0xF012);
    WaitForFades();
    EXPECT_FALSE(ExStyle(w) & WS_EX_LAYERED);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(DialogFade, EnableAndDisableWindowFxKeepTheOtherStyles) {
  g_settings.WindowFx = 1;
  ScriptedDialog dialog([](ScriptedDialog& d) {
    HWND w = d.GetSafeHwnd();
    ASSERT_TRUE(ExStyle(w) & WS_EX_ACCEPTFILES);
    d.DisableWindowFx();
    EXPECT_FALSE(ExStyle(w) & WS_EX_LAYERED);
    EXPECT_TRUE(ExStyle(w) & WS_EX_ACCEPTFILES);
    d.DisableWindowFx();  // already opaque
    EXPECT_TRUE(ExStyle(w) & WS_EX_ACCEPTFILES);
    d.EnableWindowFx();
    EXPECT_TRUE(ExStyle(w) & WS_EX_LAYERED);
    EXPECT_TRUE(ExStyle(w) & WS_EX_ACCEPTFILES);
    EXPECT_EQ(Alpha(w), 255);
    // On a layered window it does nothing: the alpha reached stays.
    SetLayeredWindowAttributes(w, 0, 200, LWA_ALPHA);
    d.EnableWindowFx();
    EXPECT_EQ(Alpha(w), 200);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(DialogFade, ToolTipsComeFromTheStringTable) {
  ScriptedDialog dialog([](ScriptedDialog& d) {
    CToolTipCtrl& tips = d.ToolTips();
    ASSERT_TRUE(tips.GetSafeHwnd());
    EXPECT_EQ(tips.GetToolCount(), 1);
    ExpectToolText(tips.GetToolText(d.GetDlgItem(1036)), MessageText(IDS_TIP_WINDOW_FX));
    EXPECT_EQ(tips.GetToolText(d.GetDlgItem(1500)), "");
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST(DialogFramework, EnterAndEscapeEndWithOkAndCancel) {
  struct Case {
    WPARAM key;
    INT_PTR result;
  } cases[] = {{VK_RETURN, IDOK}, {VK_ESCAPE, IDCANCEL}};
  for (const Case& c : cases) {
    // A dialog that answers a key instead of ending by itself.
    class KeyDialog : public CMyDialog {
     public:
      explicit KeyDialog(WPARAM key) : CMyDialog(IDD_TEST_DIALOG, nullptr), key_(key) {}
      BOOL OnInitDialog() override {
        CMyDialog::OnInitDialog();
        HWND focus = GetDlgItem(IDOK);
        SetFocus(focus);
        ::PostMessageA(focus, WM_KEYDOWN, key_, 0);  // through PreTranslateMessage
        return FALSE;
      }

     private:
      WPARAM key_;
    } dialog(c.key);
    EXPECT_EQ(dialog.DoModal(), c.result) << c.key;
  }
}

// ---- property sheet ----------------------------------------------------------

class TestPage : public CMyPropertyPage {
 public:
  explicit TestPage(bool pressOk) : CMyPropertyPage(IDD_TEST_PAGE), pressOk_(pressOk) {}
  BOOL OnInitDialog() override {
    CMyPropertyPage::OnInitDialog();
    Post(WM_APP);
    return TRUE;
  }
  bool WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message != WM_APP) return CMyPropertyPage::WindowProc(message, wParam, lParam, result);
    HWND sheet = GetParent(m_hWnd);
    sheetLayered = (GetWindowLongA(sheet, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
    toolCount = ToolTips().GetToolCount();
    toolText = ToolTips().GetToolText(GetDlgItem(1036));
    PropSheet_PressButton(sheet, pressOk_ ? PSBTN_OK : PSBTN_CANCEL);
    *result = 0;
    return true;
  }
  void OnOK() override { applied = true; }

  bool pressOk_;
  bool applied = false;
  bool sheetLayered = false;
  int toolCount = -1;
  std::string toolText;
};

TEST(SettingsSheet, OkAppliesThePagesAndCancelDoesNot) {
  Settings saved = g_settings;
  g_settings.WindowFx = 1;
  for (bool ok : {true, false}) {
    TestPage page(ok);
    CMyPropertySheet sheet("Settings", nullptr);
    sheet.AddPage(&page);
    EXPECT_EQ(sheet.DoModal(), ok ? IDOK : IDCANCEL);
    EXPECT_EQ(page.applied, ok);
    EXPECT_TRUE(page.sheetLayered);
    EXPECT_EQ(page.toolCount, 1);
    ExpectToolText(page.toolText, MessageText(IDS_TIP_WINDOW_FX));
  }
  g_settings = saved;
}

}  // namespace
}  // namespace dw
