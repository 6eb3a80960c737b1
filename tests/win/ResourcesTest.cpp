// SPDX-License-Identifier: MIT
// diskwright's resources as the program carries them: the string table equals
// the core's message table, template 130 has the progress window's layout,
// and the artwork is there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Messages.h"
#include "WinApp.h"
#include "resource.h"

namespace dw {
namespace {

TEST(Resources, TheStringTableIsTheCoresMessageTable) {
  int count = 0;
  const MessageEntry* table = DiskwrightMessageTable(&count);
  ASSERT_GT(count, 0);
  for (int i = 0; i < count; ++i) {
    std::string text;
    ASSERT_TRUE(LoadResString(static_cast<UINT>(table[i].id), &text)) << table[i].id;
    EXPECT_EQ(text, table[i].text) << table[i].id;
  }
  std::string none;
  EXPECT_FALSE(LoadResString(1003, &none));  // a control ID without a tooltip
  // The Linux program's own texts are not carried.
  EXPECT_FALSE(LoadResString(IDS_COMPARE_DIFFERS, &none));
  EXPECT_EQ(MessageText(IDS_COMPARE_DIFFERS), nullptr);
}

// The DLGTEMPLATEEX header of a template, and what follows it.
struct TemplateInfo {
  DWORD style = 0;
  WORD items = 0;
  short cx = 0, cy = 0;
  std::wstring caption, font;
  WORD pointSize = 0;
};

std::wstring ReadSz(const WORD*& p) {
  std::wstring s;
  while (*p) s += static_cast<wchar_t>(*p++);
  ++p;
  return s;
}

bool ReadTemplate(UINT id, TemplateInfo* info) {
  HRSRC res = FindResourceA(nullptr, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_DIALOG));
  if (!res) return false;
  const auto* p = static_cast<const WORD*>(LockResource(LoadResource(nullptr, res)));
  if (p[0] != 1 || p[1] != 0xFFFF) return false;  // DIALOGEX
  const BYTE* b = reinterpret_cast<const BYTE*>(p);
  std::memcpy(&info->style, b + 12, 4);
  std::memcpy(&info->items, b + 16, 2);
  std::memcpy(&info->cx, b + 22, 2);
  std::memcpy(&info->cy, b + 24, 2);
  const WORD* w = reinterpret_cast<const WORD*>(b + 26);
  if (*w == 0xFFFF) w += 2; else ReadSz(w);  // menu
  if (*w == 0xFFFF) w += 2; else ReadSz(w);  // class
  info->caption = ReadSz(w);
  if (info->style & DS_SETFONT) {
    info->pointSize = *w;
    w += 3;  // point size, weight, italic and charset
    info->font = ReadSz(w);
  }
  return true;
}

TEST(Resources, Template130IsTheProgressWindow) {
  TemplateInfo t;
  ASSERT_TRUE(ReadTemplate(IDD_PROGRESS, &t));
  EXPECT_EQ(t.caption, L"Progress");
  EXPECT_EQ(t.cx, 251);
  EXPECT_EQ(t.cy, 81);
  EXPECT_EQ(t.font, L"MS Sans Serif");
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_EQ(t.items, 5);  // bar, group box, two lines, Cancel
}

TEST(Resources, TheArtworkIsThere) {
  struct Case {
    UINT id;
    LPCSTR type;
  } cases[] = {
      {IDR_MAINFRAME, reinterpret_cast<LPCSTR>(RT_GROUP_ICON)},
      {IDI_IMG_FILE, reinterpret_cast<LPCSTR>(RT_GROUP_ICON)},
      {IDI_IMZ_FILE, reinterpret_cast<LPCSTR>(RT_GROUP_ICON)},
      {IDB_READ_FLOPPY, reinterpret_cast<LPCSTR>(RT_BITMAP)},
      {IDB_WRITE_FLOPPY, reinterpret_cast<LPCSTR>(RT_BITMAP)},
      {IDW_DONE, "WAVE"},
  };
  for (const Case& c : cases) EXPECT_TRUE(FindResourceA(nullptr, MAKEINTRESOURCEA(c.id), c.type)) << c.id;
  EXPECT_TRUE(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME)));
  HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_READ_FLOPPY));
  ASSERT_TRUE(bitmap);
  BITMAP info;
  GetObjectA(bitmap, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 32);
  DeleteObject(bitmap);
  HRSRC wave = FindResourceA(nullptr, MAKEINTRESOURCEA(IDW_DONE), "WAVE");
  const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, wave)));
  ASSERT_TRUE(data);
  EXPECT_EQ(std::string(data, 4), "RIFF");
  EXPECT_EQ(std::string(data + 8, 4), "WAVE");
}

}  // namespace
}  // namespace dw
