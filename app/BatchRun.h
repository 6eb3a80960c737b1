// SPDX-License-Identifier: MIT
// /batch LIST /into DIR: every disk of the list read into the folder as
// DIR\ID.img (.imz, .exe with /form), one prompt box a disk (Yes reads, No
// skips, Cancel stops), a record of each read in DIR\session.jsonl and the
// images' checksums in DIR\manifest-sha256.txt; run again, the batch skips
// the disks done exactly and reads the rest. Each disk is read by the main
// window's Start handler, as the single read of the same switches would be.
// The same files as the Linux program's batch, through the same list,
// session and manifest code.
#pragma once

#include <windows.h>

#include <string>

#include "BagItWriter.h"
#include "BatchList.h"
#include "BatchSession.h"
#include "CommandLine.h"

namespace dw {

class CDiskwrightDlg;

class CBatchRun {
 public:
  CBatchRun(CDiskwrightDlg& window, const CommandLineJob& job, const std::vector<std::string>& args);
  ~CBatchRun();
  CBatchRun(const CBatchRun&) = delete;
  CBatchRun& operator=(const CBatchRun&) = delete;

  // The whole batch; its exit code (ExitCodes.h): the worst of the disks.
  int Run();

 private:
  enum class Prompted { Read, Skip, Stop };

  int CheckSwitches();
  int LoadList();
  int PrepareFolder();
  int OpenSession();
  int LoadSession();
  bool ReadOne(const BatchDisk& disk);
  Prompted Prompt(const BatchDisk& disk);
  int AppendRecord(const BatchDisk& disk, int exitCode, long long started, double seconds);
  bool KeepsSameSectors(const BatchDisk& disk, const std::string& recordsBefore);
  int RewriteSession(const std::string& text);
  int UpdateManifests(const BatchDisk* disk);
  void ShowSummary();
  void Fail(int id, const std::string& what, DWORD error);
  std::string ImageName(const BatchDisk& disk) const { return disk.id + "." + job_.form; }
  std::string ImagePath(const BatchDisk& disk) const { return folder_ + "\\" + ImageName(disk); }
  std::string SessionPath() const { return folder_ + "\\session.jsonl"; }

  CDiskwrightDlg& window_;
  const CommandLineJob job_;
  const std::vector<std::string> args_;
  std::string folder_;  // without a closing backslash
  CBatchList list_;
  CBatchSession session_;
  CBagItWriter manifest_;
  HANDLE sessionFile_ = INVALID_HANDLE_VALUE;  // held for the whole batch: a second one is refused
  std::string records_;                         // the session's records as the file holds them
  bool cancelled_ = false;                      // a read was cancelled in its progress window
};

}  // namespace dw
