// SPDX-License-Identifier: MIT
#include "MessageBoxSink.h"

#include <cstddef>

#include "WinApp.h"

namespace dw {

UINT MessageBoxFlags(MsgIcon icon, MsgButtons buttons) {
  UINT flags = buttons == MsgButtons::YesNo ? MB_YESNO : MB_OK;
  switch (icon) {
    case MsgIcon::Stop: return flags | MB_ICONSTOP;
    case MsgIcon::Question: return flags | MB_ICONQUESTION;
    case MsgIcon::Exclamation: return flags | MB_ICONEXCLAMATION;
    case MsgIcon::Information: return flags | MB_ICONINFORMATION;
  }
  return flags;
}

namespace {

// The font of message boxes on `dc`; the previous font is returned to put back.
HGDIOBJ SelectMessageFont(HDC dc, HFONT* created) {
  NONCLIENTMETRICSA metrics;
  ZeroMemory(&metrics, sizeof metrics);
  // The size of the record that every system since Windows 95 knows.
  metrics.cbSize = offsetof(NONCLIENTMETRICSA, lfMessageFont) + sizeof metrics.lfMessageFont;
  *created = SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)
                 ? CreateFontIndirectA(&metrics.lfMessageFont)
                 : nullptr;
  return SelectObject(dc, *created ? static_cast<HGDIOBJ>(*created) : GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace

std::string BreakWideWords(const std::string& text) {
  const int limit = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
  HDC dc = GetDC(nullptr);
  HFONT font = nullptr;
  HGDIOBJ old = SelectMessageFont(dc, &font);
  std::string out;
  size_t piece = 0;  // where in `out` the current word's part on its line begins
  for (char c : text) {
    out += c;
    if (c == ' ' || c == '\n') {
      piece = out.size();
      continue;
    }
    SIZE size;
    if (!GetTextExtentPoint32A(dc, out.data() + piece, static_cast<int>(out.size() - piece), &size) ||
        size.cx <= limit)
      continue;
    size_t cut = out.find_last_of('\\', out.size() - 2);
    cut = cut != std::string::npos && cut >= piece ? cut + 1 : out.size() - 1;
    out.insert(cut, 1, '\n');
    piece = cut + 1;
  }
  SelectObject(dc, old);
  if (font) DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return out;
}

MsgAnswer ShowMessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) {
  const int answer = AfxMessageBox(text, MessageBoxFlags(icon, buttons));
  if (buttons == MsgButtons::YesNo) return answer == IDYES ? MsgAnswer::Yes : MsgAnswer::No;
  return MsgAnswer::Ok;
}

}  // namespace dw
