// SPDX-License-Identifier: MIT
// A job's failure as the user meets it: the worker shows its message box
// (captioned with the application title) before the progress window closes.
// On the NT path under Wine the drive geometry request fails (error 50), so a
// read of the mapped A: ends with "Unable to determine floppy disk type".
#include <gtest/gtest.h>

#include <string>

#include "Messages.h"
#include "UiDriver.h"

namespace dw {
namespace {

std::string ProgramPath(const char* name) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p = path;
  return p.substr(0, p.find_last_of("\\/") + 1) + name;
}

TEST(JobMessages, AFailedGeometryQueryIsShownThenTheWindowClosesWithOne) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string output = std::string(temp) + "dw_nogeometry.img";
  DeleteFileA(output.c_str());

  ui::Process job;
  ASSERT_TRUE(job.Start(ProgramPath("job_runner.exe"), "read A: \"" + output + "\""));
  std::string seen;
  ASSERT_TRUE(ui::AnswerMessageBox(job.Id(), "Diskwright", MessageText(IDS_UNKNOWN_MEDIUM), IDOK,
                                   ui::kDefaultTimeoutMs, &seen))
      << "message box text: " << seen;
  DWORD code = 0;
  ASSERT_TRUE(job.WaitForExit(&code));
  EXPECT_EQ(code, 1u);
  EXPECT_EQ(GetFileAttributesA(output.c_str()), INVALID_FILE_ATTRIBUTES) << "no output file for an unknown medium";
}

}  // namespace
}  // namespace dw

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  dw::ui::InstallScreenshotOnFailure();
  return RUN_ALL_TESTS();
}
