// SPDX-License-Identifier: MIT
// The new image file on Windows: a cut takes off what was written past it,
// on the disk and still in the stream's buffer, and the file that takes the
// target's place ends there (so an image whose trailer could not be written
// whole stays without trailer).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "FileReplace.h"
#include "RecordingSink.h"

namespace dw {
namespace {

std::string Contents(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "<none>";
  char chunk[4096];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, got);
  std::fclose(f);
  return bytes;
}

TEST(NewImageFile, ACutTakesOffWhatWasWrittenAndWhatWaitedInTheBuffer) {
  char folder[MAX_PATH];
  ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
  const std::string target = std::string(folder) + "dw-cut.img";
  for (bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing an image" : "a new image");
    DeleteFileA(target.c_str());
    if (replacing) {
      FILE* old = std::fopen(target.c_str(), "wb");
      ASSERT_TRUE(old);
      std::fputs("the old image", old);
      std::fclose(old);
    }
    test::RecordingSink sink;
    NewImageFile file;
    ASSERT_EQ(file.Create(target, sink), 0);
    std::string area(5000, '\0');
    for (size_t i = 0; i < area.size(); ++i) area[i] = static_cast<char>('a' + i % 26);
    ASSERT_EQ(std::fwrite(area.data(), 1, area.size(), file.Stream()), area.size());
    // Part of a trailer on the disk, and more of it still in the buffer.
    ASSERT_EQ(std::fwrite(std::string(700, 'T').data(), 1, 700, file.Stream()), 700u);
    ASSERT_EQ(std::fflush(file.Stream()), 0);
    ASSERT_EQ(std::fwrite(std::string(300, 'U').data(), 1, 300, file.Stream()), 300u);
    EXPECT_EQ(file.CutTo(area.size()), 0);
    ASSERT_EQ(file.Commit(sink), 0);
    EXPECT_TRUE(sink.shown.empty());
    const std::string got = Contents(target);
    EXPECT_EQ(got.size(), area.size());
    EXPECT_TRUE(got == area) << "the image is not its sector area alone";
  }
  DeleteFileA(target.c_str());
}

// A name the system's code page cannot spell reaches an ANSI program with
// "?" in its place: the refusal says why, and nothing is created.
TEST(NewImageFile, ANameOutsideTheCodePageIsRefusedWithItsReason) {
  char folder[MAX_PATH];
  ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
  const std::string target = std::string(folder) + "????.img";
  test::RecordingSink sink;
  NewImageFile file;
  EXPECT_EQ(file.Create(target, sink), -1);
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].text, "Unable to create " + target +
                                    ": its name has characters that the system's code page cannot represent (shown as "
                                    "\"?\").\nChoose a name of characters this system can spell.");
  EXPECT_EQ(sink.shown[0].icon, MsgIcon::Stop);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((std::string(folder) + "*.tmp").c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "left behind: " << found.cFileName;
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

}  // namespace
}  // namespace dw
