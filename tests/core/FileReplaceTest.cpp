// SPDX-License-Identifier: MIT
// Temporary names beside a target: the long form where it fits, else the
// shorter ones, so a valid target name always gets a temporary file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FileReplace.h"
#include "RecordingSink.h"

namespace dw {
namespace {

TEST(TempNameBeside, TheLongestFormThatFitsTheLimits) {
  const TempNameLimits windows = {259, 255, "\\/:"};
  const std::string name250(246, 'n');  // + ".img": a name of 250 characters
  struct Case {
    std::string target;
    int n;
    TempNameLimits limits;
    std::string expected;
  } cases[] = {
      {"C:\\images\\disk.img", 0, windows, "C:\\images\\disk.img.dw4242-0.tmp"},
      {"C:/images/disk.img", 3, windows, "C:/images/disk.img.dw4242-3.tmp"},
      {"A:disk.img", 1, windows, "A:disk.img.dw4242-1.tmp"},
      {"disk.img", 0, windows, "disk.img.dw4242-0.tmp"},
      // A name of 250 characters: the suffix would pass 255.
      {"C:\\" + name250 + ".img", 0, windows, "C:\\~dw4242-0.tmp"},
      // A path of 252 characters: the suffix would pass 259.
      {"C:\\" + std::string(230, 'f') + "\\" + std::string(14, 'x') + ".img", 7, windows,
       "C:\\" + std::string(230, 'f') + "\\~dw4242-7.tmp"},
      // A long folder and a short name: only the shortest form fits.
      {"C:\\" + std::string(247, 'f') + "\\a.img", 12, windows, "C:\\" + std::string(247, 'f') + "\\~12"},
      {"/srv/" + name250 + ".img", 2, {4095, 255, "/"}, "/srv/~dw4242-2.tmp"},
      {"/srv/a\\b:c.img", 0, {4095, 255, "/"}, "/srv/a\\b:c.img.dw4242-0.tmp"},
  };
  for (const Case& c : cases) {
    const std::string name = TempNameBeside(c.target, 4242, c.n, c.limits);
    EXPECT_EQ(name, c.expected) << c.target;
    EXPECT_LE(name.size(), c.limits.maxPath) << c.target;
  }
}

// On this system: a target whose name is 252 characters long gets its new
// file, which then takes its place.
TEST(NewImageFile, ANameAtTheLengthLimitGetsItsImage) {
  char folder[] = "/tmp/dw-replace-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string target = std::string(folder) + "/" + std::string(248, 'n') + ".img";
  test::RecordingSink sink;
  NewImageFile file;
  ASSERT_EQ(file.Create(target, sink), 0) << "no new file beside a 252-character name";
  EXPECT_EQ(std::fputs("image", file.Stream()), 1);
  ASSERT_EQ(file.Commit(sink), 0);
  EXPECT_TRUE(sink.shown.empty());
  FILE* f = std::fopen(target.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char bytes[8] = {};
  EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, f), 5u);
  std::fclose(f);
  EXPECT_STREQ(bytes, "image");
  unlink(target.c_str());
  EXPECT_EQ(rmdir(folder), 0) << "the folder holds a leftover temporary file";
}

}  // namespace
}  // namespace dw
