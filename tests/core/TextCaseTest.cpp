// SPDX-License-Identifier: MIT
// Comparisons without regard to case, and the floppy drive a path names.
#include <gtest/gtest.h>

#include <string>

#include "FileNames.h"
#include "TextCase.h"

namespace dw {
namespace {

TEST(TextCase, StartsWithIgnoresTheCaseOfBothSides) {
  const struct {
    const char* text;
    const char* prefix;
    bool starts;
  } cases[] = {
      {"http://x/", "http:", true},
      {"HTTP://x/", "http:", true},
      {"http://x/", "HTTP:", true},   // an upper-case prefix too
      {"MailTo:a@b", "mAILtO:", true},
      {"http", "http:", false},       // shorter than the prefix
      {"", "", true},
      {"abc", "", true},
      {"https:", "http:", false},
      {"[ttp:", "{ttp:", false},      // no case folding beyond the letters
      {"\xc9t\xe9", "\xe9t\xe9", false},  // bytes above ASCII only match themselves
      {"\xc9t\xe9", "\xc9T", true},
  };
  for (const auto& c : cases) EXPECT_EQ(StartsWithNoCase(c.text, c.prefix), c.starts) << c.text << " " << c.prefix;
}

TEST(TextCase, EqualsNeedsTheWholeText) {
  EXPECT_TRUE(EqualsNoCase("/R", "/r"));
  EXPECT_TRUE(EqualsNoCase("/b", "/B"));
  EXPECT_FALSE(EqualsNoCase("/rx", "/r"));
  EXPECT_FALSE(EqualsNoCase("/", "/r"));
  EXPECT_TRUE(EqualsNoCase("", ""));
  EXPECT_EQ(LowerAscii('Z'), 'z');
  EXPECT_EQ(LowerAscii('@'), '@');
  EXPECT_EQ(LowerAscii('['), '[');
}

TEST(FloppyPath, TheFirstTwoCharactersNameTheDrive) {
  const struct {
    const char* path;
    char drive;
  } cases[] = {
      {"A:", 'A'},         {"a:\\disk.img", 'A'}, {"B:", 'B'},   {"b:x.imz", 'B'}, {"C:\\a.img", 0},
      {"A", 0},            {"", 0},               {"AB:", 0},    {" a:", 0},       {"\\\\.\\A:", 0},
      {"a:/rel/path", 'A'}, {"B:\\", 'B'},   {"B", 0},        {"backup.imz", 0}, {"a.img", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloppyDriveLetter(c.path), c.drive) << c.path;
    EXPECT_EQ(IsFloppyPath(c.path), c.drive != 0) << c.path;
  }
}

}  // namespace
}  // namespace dw
