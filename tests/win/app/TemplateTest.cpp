// SPDX-License-Identifier: MIT
// diskwright's dialog templates and its menu as the resources hold them,
// against literal tables: captions, sizes, fonts, styles, and every control
// with its class, text, rectangle and the style bits that matter.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "resource.h"

namespace dw {
namespace {

// ---- a reader of DLGTEMPLATEEX resources ----------------------------------------

struct Control {
  DWORD style = 0, exStyle = 0;
  int id = 0;
  short x = 0, y = 0, w = 0, h = 0;
  std::string cls, text;
};

// What LoadTemplate found. A field keeps its default when the resource does not supply it: menu is
// 0 without a menu, font and pointSize stay empty and 0 without DS_SETFONT.
struct Template {
  bool found = false;
  DWORD style = 0, exStyle = 0;
  short x = 0, y = 0, w = 0, h = 0;
  int menu = 0;
  std::string caption, font;
  int pointSize = 0;
  std::vector<Control> controls;
};

// A cursor over the raw bytes of one template. It knows no end and no field names, so the caller
// must make its reads in exactly the order and widths of the resource layout; one wrong width
// shifts everything after it.
class Reader {
 public:
  explicit Reader(const BYTE* p) : p_(p) {}
  // memcpy reads the value whatever the alignment of p_, where a cast pointer would need an
  // aligned address.
  WORD Word() { WORD v; std::memcpy(&v, p_, 2); p_ += 2; return v; }
  DWORD Dword() { DWORD v; std::memcpy(&v, p_, 4); p_ += 4; return v; }
  short Short() { return static_cast<short>(Word()); }
  std::string String() {
    std::string s;
    // The loop also consumes the terminating zero, so the reader ends on the field behind the
    // string. Each UTF-16 unit is cut to one char, which keeps ASCII text intact.
    for (WORD c; (c = Word()) != 0;) s += static_cast<char>(c);
    return s;
  }
  // A string or an ordinal (0xFFFF, n): the ordinal comes back as "#n".
  std::string NameOrOrdinal() {
    WORD first;
    // Only a peek: p_ stays put, because for a string this word is already its first character and
    // String() must read it again. A first word of 0 is an absent field and comes back as an empty
    // string.
    std::memcpy(&first, p_, 2);
    if (first == 0xFFFF) {
      Word();
      // The marker is consumed above, then the number: the words 0xFFFF, 0x0080 give "#128".
      return "#" + std::to_string(Word());
    }
    return String();
  }
  // Counts from the start of the template, not from address 0, and moves 0 to 3 bytes: offset 70
  // goes to 72, offset 72 stays.
  void AlignDword(const BYTE* base) {
    while ((p_ - base) % 4) ++p_;
  }
  void Skip(size_t n) { p_ += n; }
  const BYTE* Position() const { return p_; }

 private:
  const BYTE* p_;
};

// The predefined classes by ordinal or by name in any case.
std::string ClassName(const std::string& raw) {
  if (raw == "#128" || lstrcmpiA(raw.c_str(), "Button") == 0) return "Button";
  if (raw == "#129" || lstrcmpiA(raw.c_str(), "Edit") == 0) return "Edit";
  if (raw == "#130" || lstrcmpiA(raw.c_str(), "Static") == 0) return "Static";
  // A class outside these three keeps the spelling stored in the resource, which is why the
  // settings table expects "MSCTLS_UPDOWN32" in capitals.
  return raw;
}

// Walks the header, the optional font block and then each control in stored order. A missing
// resource or one that is not DIALOGEX returns with found still false and no controls.
Template LoadTemplate(int id) {
  Template t;
  // The module of the running test program itself, so the dialogs are looked up in its own
  // resources.
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));  // RT_DIALOG
  if (!resource) return t;
  const BYTE* base = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
  Reader r(base);
  // The || fixes the order of the two reads: version first, signature second.
  if (r.Word() != 1 || r.Word() != 0xFFFF) return t;  // DIALOGEX only
  r.Dword();                                          // help ID
  t.exStyle = r.Dword();
  t.style = r.Dword();
  const WORD count = r.Word();
  // The comma operator runs these reads from left to right, as needed when each one moves the
  // reader.
  t.x = r.Short(), t.y = r.Short(), t.w = r.Short(), t.h = r.Short();
  const std::string menu = r.NameOrOrdinal();
  // substr(1) drops the "#", so "#128" becomes 128. This expects a menu given by ordinal, not by
  // name.
  t.menu = menu.empty() ? 0 : std::stoi(menu.substr(1));
  r.NameOrOrdinal();  // class
  t.caption = r.String();
  // The font fields exist in the resource only when this bit is set; reading them without it would
  // swallow the start of the first control.
  if (t.style & DS_SETFONT) {
    t.pointSize = r.Word();
    r.Word();   // weight
    r.Skip(2);  // italic, charset
    t.font = r.String();
  }
  for (WORD i = 0; i < count; ++i) {
    // Every control starts on a DWORD boundary, while the strings and creation data before it can
    // end anywhere.
    r.AlignDword(base);
    Control c;
    r.Dword();  // help ID
    c.exStyle = r.Dword();
    c.style = r.Dword();
    c.x = r.Short(), c.y = r.Short(), c.w = r.Short(), c.h = r.Short();
    // The ID is a full DWORD in this format; a stored 0xFFFFFFFF turns into the -1 that the tables
    // use for controls without an ID of their own.
    c.id = static_cast<int>(r.Dword());
    c.cls = ClassName(r.NameOrOrdinal());
    c.text = r.NameOrOrdinal();
    // The argument is read first, moving past the size word; Skip then passes that many bytes,
    // since the size does not count its own word.
    r.Skip(r.Word());  // creation data
    t.controls.push_back(c);
  }
  // Set last, so true means that every control was read.
  t.found = true;
  return t;
}

// A row of a control table: the bits in `set` must be set, those in `clear` clear.
struct Row {
  int id;
  const char* cls;
  const char* text;
  short x, y, w, h;
  DWORD set, clear, exStyle;
};

constexpr DWORD kVisible = WS_VISIBLE, kChild = WS_CHILD;

// Compares by position, so the order of the controls is tested along with their contents. A count
// that differs ends this helper before any index is used, but the calling test goes on.
void ExpectControls(const Template& t, const std::vector<Row>& rows) {
  ASSERT_EQ(t.controls.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const Control& c = t.controls[i];
    SCOPED_TRACE("control " + std::to_string(i) + " (" + row.text + ")");
    EXPECT_EQ(c.id, row.id);
    EXPECT_EQ(c.cls, row.cls);
    EXPECT_EQ(c.text, row.text);
    EXPECT_EQ(c.x, row.x);
    EXPECT_EQ(c.y, row.y);
    EXPECT_EQ(c.w, row.w);
    EXPECT_EQ(c.h, row.h);
    // Masking leaves bits named in neither column untested. WS_CHILD is required of every control
    // here, so the rows need not list it.
    EXPECT_EQ(c.style & (row.set | kChild), row.set | kChild) << std::hex << c.style;
    EXPECT_EQ(c.style & row.clear, 0u) << std::hex << c.style;
    // Unlike the style, the extended style must match exactly; a 0 in the table means no bit at
    // all.
    EXPECT_EQ(c.exStyle, row.exStyle) << std::hex << c.exStyle;
  }
}

// Font and size are fixed here because the dialogs checked through this helper share them. When
// the template was not found, only this helper returns; the caller's ExpectControls then fails on
// its count as well.
void ExpectHeader(const Template& t, const char* caption, short w, short h) {
  ASSERT_TRUE(t.found);
  EXPECT_EQ(t.caption, caption);
  EXPECT_EQ(t.font, "MS Sans Serif");
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_EQ(t.w, w);
  EXPECT_EQ(t.h, h);
}

TEST(Templates, MainWindow102) {
  const Template t = LoadTemplate(102);
  ExpectHeader(t, "Diskwright", 282, 158);
  EXPECT_EQ(t.menu, 128);
  // An exact comparison, so an additional style bit fails as much as a missing one.
  EXPECT_EQ(t.style, static_cast<DWORD>(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION |
                                        WS_SYSMENU | WS_MINIMIZEBOX));
  EXPECT_EQ(t.exStyle, static_cast<DWORD>(WS_EX_APPWINDOW | WS_EX_ACCEPTFILES));
  const DWORD readOnlyPath = ES_AUTOHSCROLL | ES_READONLY | WS_DISABLED | kVisible;
  // The last three columns are set, clear and exStyle. Edits 1028 and 1027 have WS_VISIBLE under
  // clear, so the template must hold them hidden, and both Start buttons must begin disabled.
  ExpectControls(t, {
      {-1, "Button", "Read Floppy", 7, 7, 268, 68, BS_GROUPBOX | kVisible, 0, 0},
      {-1, "Static", "Save image file as", 57, 21, 68, 8, kVisible, 0, 0},
      {1000, "Edit", "", 57, 32, 150, 12, readOnlyPath, WS_TABSTOP, 0},
      {1001, "Button", "Browse...", 219, 32, 45, 12, kVisible | WS_TABSTOP, WS_DISABLED, 0},
      {1028, "Edit", "", 57, 52, 150, 12, ES_AUTOHSCROLL | WS_TABSTOP, kVisible | ES_READONLY | WS_DISABLED, 0},
      {1004, "Button", "Start", 219, 52, 45, 12, kVisible | WS_DISABLED, 0, 0},
      {-1, "Button", "Write Floppy", 7, 83, 268, 68, BS_GROUPBOX | kVisible, 0, 0},
      {-1, "Static", "Open image file", 57, 97, 68, 8, kVisible, 0, 0},
      {1005, "Edit", "", 57, 109, 150, 12, readOnlyPath, WS_TABSTOP, 0},
      {1006, "Button", "Browse...", 219, 109, 45, 12, kVisible | WS_TABSTOP, WS_DISABLED, 0},
      {1027, "Edit", "", 57, 129, 150, 12, ES_AUTOHSCROLL | ES_READONLY, kVisible | WS_DISABLED, 0},
      {1007, "Button", "Start", 219, 129, 45, 12, kVisible | WS_DISABLED, 0, 0},
  });
}

TEST(Templates, CommandlineHelp145) {
  const Template t = LoadTemplate(145);
  ExpectHeader(t, "Commandline Help", 234, 282);
  const DWORD text = kVisible;
  // The switch lines step by 8 units, from y 45 for /w to 133 for /form, so a line inserted among
  // them means new y values for the rows beneath. Tabs are part of the compared text.
  ExpectControls(t, {
      {-1, "Button", "Usage", 7, 7, 220, 185, BS_GROUPBOX | kVisible, 0, 0},
      {-1, "Static", "<program> /w | /r <imagefile> [switches]", 17, 23, 200, 12, text | SS_CENTERIMAGE, 0,
       WS_EX_STATICEDGE},
      {-1, "Static", "/w <imagefile>\t\tWrite floppy from imagefile", 17, 45, 200, 8, text, 0, 0},
      {-1, "Static", "/r <imagefile>\t\tRead floppy and save to imagefile", 17, 53, 200, 8, text, 0, 0},
      {-1, "Static", "/d <description>\t\tAdd description to imagefile", 17, 61, 200, 8, text, 0, 0},
      {-1, "Static", "/b\t\t\tUse B: floppy drive instead of A:", 17, 69, 200, 8, text, 0, 0},
      {-1, "Static", "/f\t\t\tForce read/write without dialogs", 17, 77, 200, 8, text, 0, 0},
      {-1, "Static", "/s\t\t\tPlay sound when operation is done", 17, 85, 200, 8, text, 0, 0},
      {-1, "Static", "/e\t\t\tEmergency read mode", 17, 93, 200, 8, text, 0, 0},
      {-1, "Static", "/c\t\t\tCreate compatible IMG files", 17, 101, 200, 8, text, 0, 0},
      {-1, "Static", "/v\t\t\tVerify the floppy disk after writing", 17, 109, 200, 8, text, 0, 0},
      {-1, "Static", "/batch <list>\t\tRead every disk of list into a folder", 17, 117, 200, 8, text, 0, 0},
      {-1, "Static", "/into <folder>\t\tThe folder of a batch's images", 17, 125, 200, 8, text, 0, 0},
      {-1, "Static", "/form img|imz|exe\tThe kind of a batch's images", 17, 133, 200, 8, text, 0, 0},
      {-1, "Static",
       "The imagefile will be saved compressed if it has IMZ as an extension, uncompressed if it has IMG and as a "
       "self-extracting imagefile if it has EXE as extension. The  \"/b\" switch can also be used when executing "
       "self-extracting imagefiles.",
       17, 151, 200, 37, text, 0, 0},  // 10 below the last switch, as below /c before /v came
      {-1, "Button", "Exit codes", 7, 196, 220, 56, BS_GROUPBOX | kVisible, 0, 0},
      {-1, "Static", "0\t\tDone", 17, 209, 200, 8, text, 0, 0},
      {-1, "Static", "3\t\tDone, unreadable sectors saved as zeros", 17, 217, 200, 8, text, 0, 0},
      {-1, "Static", "4\t\tRefused, nothing was changed", 17, 225, 200, 8, text, 0, 0},
      {-1, "Static", "130\t\tCancelled", 17, 233, 200, 8, text, 0, 0},
      {-1, "Static", "-1\t\tFailed, or the command line was refused", 17, 241, 200, 8, text, 0, 0},
      {IDOK, "Button", "OK", 91, 260, 50, 14, BS_DEFPUSHBUTTON | kVisible, 0, 0},
  });
}

TEST(Templates, AboutBox100) {
  const Template t = LoadTemplate(100);
  ExpectHeader(t, "About Diskwright", 221, 63);
  // The icon's text is an ordinal, which the reader returns as "#128". Controls 1008 to 1011 must
  // have no text in the template.
  ExpectControls(t, {
      {-1, "Static", "#128", 12, 10, 20, 20, SS_ICON | kVisible, 0, 0},
      {1008, "Static", "", 42, 10, 101, 8, SS_NOPREFIX | kVisible, 0, 0},
      {1009, "Static", "", 42, 19, 103, 8, SS_NOPREFIX | kVisible, 0, 0},
      {1010, "Static", "", 42, 34, 110, 8, kVisible, 0, 0},
      {1011, "Static", "", 42, 44, 110, 8, kVisible, 0, 0},
      {IDOK, "Button", "OK", 160, 11, 50, 14, BS_DEFPUSHBUTTON | kVisible, 0, 0},
      {-1, "Button", "", 3, 0, 214, 59, BS_GROUPBOX | kVisible, 0, 0},
  });
}

TEST(Templates, SettingsPage147) {
  const Template t = LoadTemplate(147);
  ExpectHeader(t, "General", 210, 215);
  // Shared by all check boxes below. The up-down control 1039 must directly follow edit 1038:
  // UDS_AUTOBUDDY takes the preceding control as its buddy. Its x of 191 is the edit's right edge,
  // 155 + 36.
  const DWORD box = BS_AUTOCHECKBOX | WS_TABSTOP | kVisible;
  // In tab order: the retry passes come after the last box of their group.
  ExpectControls(t, {
      {-1, "Button", "Miscellaneous", 7, 7, 196, 142, BS_GROUPBOX | kVisible, 0, 0},
      {1029, "Button", "Use B: floppy drive", 21, 23, 170, 8, box, 0, 0},
      {1031, "Button", "Emergency read mode (ignores bad sectors)", 21, 38, 170, 8, box, 0, 0},
      {1032, "Button", "Suppress all confirmation dialogs", 21, 53, 170, 8, box, 0, 0},
      {1033, "Button", "Play sound when operation is completed", 21, 68, 170, 8, box, 0, 0},
      {1034, "Button", "Create compatible IMG files (disables description)", 21, 83, 170, 8, box, 0, 0},
      {1036, "Button", "Enable window alpha blending effects", 21, 98, 170, 8, box, 0, 0},
      {1037, "Button", "Verify the floppy disk after writing", 21, 113, 170, 8, box, 0, 0},
      {-1, "Static", "Retry passes over unreadable sectors:", 21, 130, 130, 8, kVisible, WS_TABSTOP, 0},
      {1038, "Edit", "", 155, 128, 36, 12, ES_NUMBER | WS_TABSTOP | WS_BORDER | kVisible, 0, 0},
      {1039, "MSCTLS_UPDOWN32", "", 191, 128, 10, 12,
       UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS | kVisible, 0, 0},
      {-1, "Button", "File Types", 7, 156, 196, 52, BS_GROUPBOX | kVisible, 0, 0},
      {1030, "Button", "Register IMG file type to program", 21, 173, 170, 8, box, 0, 0},
      {1035, "Button", "Register IMZ file type to program", 21, 188, 170, 8, box, 0, 0},
  });
}

// The description panels of the Open Image File dialog: child, clip siblings
// and set-font only.
TEST(Templates, DescriptionPanels152And153) {
  for (int id : {152, 153}) {
    SCOPED_TRACE(id);
    const Template t = LoadTemplate(id);
    // This assertion stands in the test body, so a missing 152 ends the test before 153 is looked
    // at.
    ASSERT_TRUE(t.found);
    EXPECT_EQ(t.style, static_cast<DWORD>(WS_CHILD | WS_CLIPSIBLINGS | DS_SETFONT));
    EXPECT_EQ(t.font, "MS Sans Serif");
    EXPECT_EQ(t.pointSize, 8);
  }
}

struct MenuRow {
  int level;
  const char* text;
  int id;  // 0: a pop-up or a separator
};

// Lists the menu depth first, each pop-up directly before its own items. Both vectors grow by one
// per item, so the same index in each means the same item.
void Walk(HMENU menu, int level, std::vector<MenuRow>* rows, std::vector<std::string>* texts) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    // Zeroed for each item, so a separator, which has no string, is recorded as "".
    char text[128] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    texts->push_back(text);
    HMENU sub = GetSubMenu(menu, i);
    const UINT id = GetMenuItemID(menu, i);
    // The text stays null because the buffer lives only for this pass; the copy in texts carries
    // it. GetMenuItemID gives -1 for a pop-up, stored as 0 to match the table.
    rows->push_back({level, nullptr, sub ? 0 : static_cast<int>(id)});
    if (sub) Walk(sub, level + 1, rows, texts);
  }
}

TEST(Templates, Menu128) {
  HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(128));
  ASSERT_TRUE(menu);
  std::vector<MenuRow> rows;
  std::vector<std::string> texts;
  Walk(menu, 0, &rows, &texts);
  const MenuRow expected[] = {
      {0, "&File", 0},
      {1, "E&xit", 57665},
      {0, "&Edit", 0},
      {1, "&Settings...", 32774},
      {0, "&Help", 0},
      {1, "Commandline &Help...", 32775},
      {1, "", 0},
      {1, "&Feedback...", 32772},
      {1, "&Communicator...", 32773},
      {1, "Check For &Updates...", 32771},
      {1, "", 0},
      {1, "&About Diskwright...", 57664},
  };
  // Guards the indexing of expected below; texts needs no check of its own, as Walk fills it in
  // step with rows.
  ASSERT_EQ(rows.size(), sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].level, expected[i].level);
    EXPECT_EQ(texts[i], expected[i].text);
    EXPECT_EQ(rows[i].id, expected[i].id);
  }
  // The menu belongs to no window, so nothing else would free it; its pop-ups go with it.
  DestroyMenu(menu);
}

}  // namespace
}  // namespace dw
