// SPDX-License-Identifier: MIT
#include "HyperLink.h"

#include <shellapi.h>

#include <cstdio>

#include "Registry.h"
#include "TextCase.h"
#include "WinApp.h"

namespace dw {

namespace {

// Makes a static control behave as a link and opens its target. PreSubclassWindow prepares text,
// font, size, cursor and tooltip; from then on WindowProc keeps the over and active flags, and
// each repaint asks TextColour for the colour that matches them. A click or the space bar leads to
// FollowLink, where LaunchTarget checks the scheme, encodes the target and tries the shell, then
// the command registered for .htm files. Colours and the hand cursor are shared by the links of
// the process, while font and tooltip belong to each link.
constexpr UINT kToolId = 1;
constexpr WORD kHandCursorId = 106;

// Shared by every link of the process.
COLORREF s_linkColour = RGB(0, 0, 255);
COLORREF s_activeColour = RGB(0, 128, 128);
COLORREF s_visitedColour = RGB(128, 0, 128);
COLORREF s_hoverColour = RGB(255, 0, 0);
// Filled by the first link that wants it and then kept; while it is null, WM_SETCURSOR is left to
// the default handling.
HCURSOR s_handCursor = nullptr;

// The default value of HKEY_CLASSES_ROOT\`key`.
bool ReadClassesRootDefault(const std::string& key, std::string* value) {
  CRegistry classes;
  // Asks for query access only, so no write rights to the key are needed.
  return classes.Open(HKEY_CLASSES_ROOT, key, KEY_QUERY_VALUE) && classes.ReadString("", value, std::string());
}

}  // namespace

bool IsSafeLinkTarget(const std::string& target) {
  // Only the beginning is compared, so a target with a leading blank is refused, and what follows
  // the scheme is not examined here.
  return StartsWithNoCase(target, "http:") || StartsWithNoCase(target, "https:") ||
         StartsWithNoCase(target, "mailto:");
}

std::string EncodeLinkTarget(const std::string& target) {
  std::string encoded;
  for (char c : target) {
    // Where char is signed, bytes from 0x80 up are negative; unsigned, they pass the range test
    // and are copied unchanged. A percent sign is copied too, so an existing %20 does not become
    // %2520.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c != ' ' && c != '"' && byte >= 0x20 && byte != 0x7f) {
      encoded += c;
      continue;
    }
    // Room for the percent sign, two digits and the terminator: a tab gives %09, a double quote
    // %22.
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
    encoded += escaped;
  }
  return encoded;
}

// Takes the result codes of a failed launch; code 5 also stands for a target that LaunchTarget
// refused.
std::string LinkErrorText(int code) {
  switch (code) {
    case 0: return "The operating system is out\nof memory or resources.";
    case SE_ERR_FNF: return "The specified file was not found.";
    case SE_ERR_PNF: return "The specified path was not found.";
    case SE_ERR_ACCESSDENIED: return "The operating system denied\naccess to the specified file.";
    case SE_ERR_OOM: return "There was not enough memory to complete the operation.";
    case ERROR_BAD_FORMAT: return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    case SE_ERR_SHARE: return "A sharing violation occurred. ";
    case SE_ERR_ASSOCINCOMPLETE: return "The filename association is\nincomplete or invalid.";
    case SE_ERR_DDETIMEOUT: return "The DDE transaction could not\nbe completed because the request timed out.";
    case SE_ERR_DDEFAIL: return "The DDE transaction failed.";
    case SE_ERR_DDEBUSY:
      return "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
    case SE_ERR_NOASSOC: return "There is no application associated\nwith the given filename extension.";
    case SE_ERR_DLLNOTFOUND: return "The specified dynamic-link library was not found.";
    default: return "Unknown Error (" + std::to_string(code) + ") occurred.";
  }
}

std::string LinkFallbackCommand(const std::string& command, const std::string& target) {
  std::string line = command;
  // The quoted form is sought first so that its opening quote is cut as well. For example, app.exe
  // "%1" -x becomes app.exe, blanks and the quoted target; the -x after the placeholder is
  // dropped. Without a placeholder the target is appended to the whole command.
  size_t placeholder = line.find("\"%1\"");
  if (placeholder == std::string::npos) placeholder = line.find("%1");
  if (placeholder != std::string::npos) line.resize(placeholder);
  line += " \"";
  for (char c : target) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || byte < 0x20 || byte == 0x7f) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      line += escaped;
    } else {
      line += c;
    }
  }
  line += '"';
  return line;
}

// ---- CHyperLink -------------------------------------------------------------------

CHyperLink::CHyperLink() = default;

CHyperLink::~CHyperLink() {
  toolTip_.DestroyWindow();
  // Only the font made in PreSubclassWindow is owned here; the one the control had before is left
  // alone.
  if (linkFont_) DeleteObject(linkFont_);
}

void CHyperLink::SetLinkColours(COLORREF link, COLORREF active, COLORREF visited, COLORREF hover) {
  s_linkColour = link;
  s_activeColour = active;
  s_visitedColour = visited;
  // The highlight colour is read once, at this call; a later change of the system colours needs
  // another call.
  s_hoverColour = hover == static_cast<COLORREF>(-1) ? GetSysColor(COLOR_HIGHLIGHT) : hover;
}

void CHyperLink::SetTarget(const std::string& target) {
  target_ = target;
  // Before the control exists the target is only stored; PreSubclassWindow picks it up later.
  if (!m_hWnd) return;
  ShowWindow(m_hWnd, SW_HIDE);
  FitWindowToText();
  if (toolTip_.GetSafeHwnd()) {
    toolTip_.UpdateTipText(kToolId, target_);
    // Read again because fitting may have resized the control, and the tooltip reacts only inside
    // its rectangle.
    RECT client;
    GetClientRect(m_hWnd, &client);
    toolTip_.SetToolRect(kToolId, client);
  }
  ShowWindow(m_hWnd, SW_SHOW);
}

void CHyperLink::PreSubclassWindow() {
  const std::string text = Text();
  // Text and target fill in for each other: a control that shows an address needs no SetTarget,
  // and one without text shows its target.
  if (target_.empty()) target_ = text;
  if (text.empty()) SetText(target_);

  HFONT font = reinterpret_cast<HFONT>(Send(WM_GETFONT));
  LOGFONTA attributes;
  if (font && GetObjectA(font, sizeof attributes, &attributes)) {
    // The underline goes into a copy, since the control's own font may be shared with other
    // controls.
    attributes.lfUnderline = (flags_ & HLINK_UNDERLINE) ? TRUE : FALSE;
    if (linkFont_) DeleteObject(linkFont_);
    linkFont_ = CreateFontIndirectA(&attributes);
    // Set before fitting, so that the text is measured in the font it is drawn with.
    Send(WM_SETFONT, reinterpret_cast<WPARAM>(linkFont_), TRUE);
    FitWindowToText();
  } else {
    // WM_GETFONT gives null for a control in the system font; clearing the flag turns later
    // FitWindowToText calls into no-ops.
    flags_ &= ~HLINK_FITTOTEXT;
  }

  if (!(flags_ & HLINK_DEFAULTCURSOR)) LoadHandCursor();

  if (toolTip_.Create(m_hWnd)) {
    RECT client;
    GetClientRect(m_hWnd, &client);
    toolTip_.AddTool(kToolId, client, target_);
  }
}

void CHyperLink::FitWindowToText() {
  if (!(flags_ & HLINK_FITTOTEXT) || !m_hWnd) return;
  HWND parent = GetParent(m_hWnd);
  RECT window, client;
  GetWindowRect(m_hWnd, &window);
  // MoveWindow expects a child's position in the parent's client coordinates, while GetWindowRect
  // gives screen coordinates; the RECT is converted as two points.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&window), 2);
  GetClientRect(m_hWnd, &client);

  const std::string text = Text();
  SIZE extent = {0, 0};
  HDC dc = GetDC(m_hWnd);
  // A fresh DC holds the default font, so the control's font must be selected before measuring.
  HGDIOBJ oldFont = SelectObject(dc, linkFont_ ? linkFont_ : reinterpret_cast<HFONT>(Send(WM_GETFONT)));
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, oldFont);
  ReleaseDC(m_hWnd, dc);

  const LONG style = GetWindowLongA(m_hWnd, GWL_STYLE);
  // The frame is added back to the text's extent. With a window 200 wide, a client area of 196 and
  // a text of 100, the frame is 4 and the new width 104; a centred text moves the left edge by 48,
  // so the words stay where they were.
  const int frameWidth = (window.right - window.left) - (client.right - client.left);
  const int frameHeight = (window.bottom - window.top) - (client.bottom - client.top);
  int top = window.top;
  if (style & SS_CENTERIMAGE) top += ((client.bottom - client.top) - extent.cy) / 2;
  int left = window.left;
  // The alignment is a value within the type bits, not a flag of its own, hence the mask and the
  // comparisons.
  const LONG align = style & SS_TYPEMASK;
  if (align == SS_CENTER)
    left += ((client.right - client.left) - extent.cx) / 2;
  else if (align == SS_RIGHT)
    left = window.right - frameWidth - extent.cx;
  MoveWindow(m_hWnd, left, top, extent.cx + frameWidth, extent.cy + frameHeight, TRUE);
}

void CHyperLink::LoadHandCursor() {
  if (s_handCursor) return;
  char folder[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
  // A length of MAX_PATH or more means the buffer was too small and holds no usable path.
  if (length > 0 && length < MAX_PATH) {
    const std::string path = std::string(folder) + "\\winhlp32.exe";
    if (HMODULE module = LoadLibraryA(path.c_str())) {
      // The copy outlives FreeLibrary; the module's own cursor would not.
      if (HCURSOR cursor = LoadCursorA(module, MAKEINTRESOURCEA(kHandCursorId))) s_handCursor = CopyIcon(cursor);
      FreeLibrary(module);
    }
  }
  // Newer help programs carry no cursor 106: the system's own hand (Windows 98,
  // 2000 and later); without either the links keep the normal cursor.
  if (!s_handCursor) s_handCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32649));  // IDC_HAND
}

COLORREF CHyperLink::TextColour() const {
  // The first match wins: hover, active, then visited or plain. A visited link with the focus
  // therefore shows the active colour unless HLINK_NOACTIVECOLOUR is set.
  if (over_ && (flags_ & HLINK_HOVERCOLOUR)) return s_hoverColour;
  if (!(flags_ & HLINK_NOACTIVECOLOUR) && active_) return s_activeColour;
  return visited_ ? s_visitedColour : s_linkColour;
}

void CHyperLink::Repaint() const {
  // The colour is asked for only during painting, so a changed flag becomes visible only through a
  // repaint.
  InvalidateRect(m_hWnd, nullptr, TRUE);
  UpdateWindow(m_hWnd);
}

BOOL CHyperLink::PreTranslateMessage(MSG* msg) {
  if (toolTip_.GetSafeHwnd()) toolTip_.RelayEvent(msg);
  return CStatic::PreTranslateMessage(msg);
}

bool CHyperLink::OnReflectedMessage(UINT message, WPARAM wParam, LRESULT* result) {
  if (message != WM_CTLCOLORSTATIC) return false;
  HDC dc = reinterpret_cast<HDC>(wParam);
  SetTextColor(dc, TextColour());
  // Transparent text and the null brush let the parent's background show through; a stock brush
  // needs no deletion.
  SetBkMode(dc, TRANSPARENT);
  *result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
  return true;
}

void CHyperLink::OnMouseMove(POINT point) {
  if (!over_) {
    over_ = true;
    Repaint();
    // With the capture, moves outside the control still arrive here, which is how the pointer's
    // leaving is noticed below.
    SetCapture(m_hWnd);
    return;
  }
  RECT client;
  GetClientRect(m_hWnd, &client);
  if (PtInRect(&client, point)) return;
  over_ = false;
  ReleaseCapture();
  Repaint();
}

bool CHyperLink::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  switch (message) {
    case WM_SETCURSOR:
      if (!s_handCursor || (flags_ & HLINK_DEFAULTCURSOR)) return false;
      SetCursor(s_handCursor);
      *result = TRUE;
      return true;
    case WM_MOUSEMOVE:
      // Under capture, points left of or above the control are negative; without the cast to
      // short, -5 would read as 65531.
      OnMouseMove({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return true;
    case WM_LBUTTONDOWN:
      // SetFocus delivers WM_SETFOCUS before it returns, so the active colour is painted before
      // the target opens.
      if (flags_ & HLINK_FOCUSONCLICK) SetFocus(m_hWnd);
      if (flags_ & HLINK_OPENONDOWN) FollowLink();
      active_ = true;
      return true;
    case WM_LBUTTONUP:
      // A press or the focus sets active_; a release reaching a link that had neither opens
      // nothing.
      if (active_ && !(flags_ & HLINK_OPENONDOWN)) FollowLink();
      return true;
    case WM_SETFOCUS:
      active_ = true;
      Repaint();
      return true;
    case WM_KILLFOCUS:
      // With over_ cleared, the next mouse move counts as entering and takes the capture again.
      over_ = false;
      active_ = false;
      Repaint();
      return true;
    case WM_KEYDOWN:
      if (wParam != VK_SPACE) return false;
      FollowLink();
      return true;
    // A static without SS_NOTIFY answers HTTRANSPARENT and the mouse messages go to its parent;
    // HTCLIENT brings them here.
    case WM_NCHITTEST:
      *result = HTCLIENT;
      return true;
    default:
      return false;
  }
}

void CHyperLink::FollowLink() {
  const int result = LaunchTarget(target_, SW_SHOW);
  // ShellExecute reports success by a value above 32, so a link counts as visited only after a
  // successful launch.
  if (result <= HINSTANCE_ERROR) {
    MessageBeep(MB_ICONEXCLAMATION);
    ShowLinkError(result);
    return;
  }
  visited_ = true;
  Repaint();
}

int CHyperLink::LaunchTarget(const std::string& shown, int showCommand) {
  if (!IsSafeLinkTarget(shown)) return kLinkRefused;
  const std::string target = EncodeLinkTarget(shown);
  // The returned HINSTANCE is no real handle, only a number to compare with HINSTANCE_ERROR.
  const int shell = static_cast<int>(reinterpret_cast<INT_PTR>(
      ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, showCommand)));
  if (shell > HINSTANCE_ERROR) return shell;
  std::string fileClass, command;
  // The default value of .htm names a file class, say htmlfile, whose command is under
  // htmlfile\shell\open\command. If either is missing, the shell's own error is returned.
  if (!ReadClassesRootDefault(".htm", &fileClass)) return shell;
  if (!ReadClassesRootDefault(fileClass + "\\shell\\open\\command", &command)) return shell;
  return static_cast<int>(WinExec(LinkFallbackCommand(command, target).c_str(), static_cast<UINT>(showCommand)));
}

void CHyperLink::ShowLinkError(int code) {
  AfxMessageBox("Can't open link:\n\n" + LinkErrorText(code), MB_ICONEXCLAMATION);
}

}  // namespace dw
