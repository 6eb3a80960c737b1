// SPDX-License-Identifier: MIT
// A static text control that draws itself as a link, shows a hand cursor and
// a tooltip with its target, and opens the target through the shell.
//
// Messages (WindowProc), on the subclassed static:
//   WM_SETCURSOR    the hand cursor when it could be loaded
//   WM_MOUSEMOVE    over flag and mouse capture while the pointer is inside
//   WM_LBUTTONDOWN  focus (0x10), FollowLink (0x08), active flag
//   WM_LBUTTONUP    FollowLink unless it already ran on the press
//   WM_SETFOCUS / WM_KILLFOCUS  active flag
//   WM_KEYDOWN      space bar: FollowLink
//   WM_NCHITTEST    always the client area
//   reflected WM_CTLCOLORSTATIC  the colour of the link's state, transparent
// PreTranslateMessage relays every message to the tooltip.
//
// Only http:, https: and mailto: targets are opened: a link may show an
// address that came from a server, and any other target (a file, a program,
// another scheme) is refused like a failed launch.
#pragma once

#include <windows.h>

#include <string>

#include "Wnd.h"

namespace dw {

// Flags of a link.
constexpr DWORD HLINK_UNDERLINE = 0x01;         // underline the text
constexpr DWORD HLINK_HOVERCOLOUR = 0x02;       // hover colour while the mouse is over it
constexpr DWORD HLINK_FITTOTEXT = 0x04;         // fit the control's size to its text
constexpr DWORD HLINK_OPENONDOWN = 0x08;        // open on button-down (else on button-up)
constexpr DWORD HLINK_FOCUSONCLICK = 0x10;      // take the focus on button-down
constexpr DWORD HLINK_DEFAULTCURSOR = 0x20;     // keep the default cursor
constexpr DWORD HLINK_NOACTIVECOLOUR = 0x40;    // never use the active colour
constexpr DWORD HLINK_DEFAULTFLAGS = HLINK_UNDERLINE | HLINK_FITTOTEXT | HLINK_FOCUSONCLICK;

// The launch result a refused target gives (SE_ERR_ACCESSDENIED).
constexpr int kLinkRefused = 5;

// True for targets a link may open: "http:", "https:" or "mailto:" (any case).
bool IsSafeLinkTarget(const std::string& target);
// The target as the link hands it to the shell: each blank, double quote and
// control character percent-encoded (a blank as %20), so that whatever
// program opens it gets it as one argument. An address from a server may
// hold them; a valid address never does.
std::string EncodeLinkTarget(const std::string& target);
// The text ShowLinkError shows for a launch result code.
std::string LinkErrorText(int code);
// The browser command for a target: `command` cut at its first "\"%1\"" (else
// its first "%1"), a blank and the target in double quotes; a double quote or
// control character inside the target is percent-encoded so that the target
// stays one argument.
std::string LinkFallbackCommand(const std::string& command, const std::string& target);

class CHyperLink : public CStatic {
 public:
  CHyperLink();
  ~CHyperLink() override;
  CHyperLink(const CHyperLink&) = delete;
  CHyperLink& operator=(const CHyperLink&) = delete;

  void SetTarget(const std::string& target);
  const std::string& GetTarget() const { return target_; }
  // The four text colours of every link; a hover of (COLORREF)-1 is the
  // system highlight colour.
  static void SetLinkColours(COLORREF link, COLORREF active, COLORREF visited, COLORREF hover);
  // Opens the target; on failure beeps and shows ShowLinkError.
  void FollowLink();
  // With HLINK_FITTOTEXT: the control's size becomes its text's extent.
  void FitWindowToText();

  DWORD GetFlags() const { return flags_; }
  void SetFlags(DWORD flags) { flags_ = flags; }
  bool IsVisited() const { return visited_; }
  // The colour the control draws its text in now.
  COLORREF TextColour() const;
  const CToolTipCtrl& ToolTip() const { return toolTip_; }

  void PreSubclassWindow() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  bool WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  bool OnReflectedMessage(UINT message, WPARAM wParam, LRESULT* result) override;

 private:
  static int LaunchTarget(const std::string& target, int showCommand);
  static void ShowLinkError(int code);
  static void LoadHandCursor();
  void OnMouseMove(POINT point);
  void Repaint() const;

  bool active_ = false;
  bool over_ = false;
  bool visited_ = false;
  DWORD flags_ = HLINK_DEFAULTFLAGS;
  std::string target_;
  HFONT linkFont_ = nullptr;
  CToolTipCtrl toolTip_;
};

}  // namespace dw
