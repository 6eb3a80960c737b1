// SPDX-License-Identifier: MIT
// Replace-on-success for the image files a read job creates: the new
// content goes to a file in the target's folder that takes the target's
// name only once it is complete, so a failed or cancelled job leaves any old
// file of that name as it was. Defined once per platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "MessageSink.h"

namespace dw {

// What a new file is to be, for the wording of its refusals.
enum class NewFileRole { Image, Map };

// Refuses, with its message, a target that no new file could ever take:
// every check that can be made before the disk is read (on Linux: a folder
// of that name, a dangling link, a file with other hard links, another
// user's file in a sticky folder, an image a drive job holds; on Windows: a
// path or a name longer than the system takes, a folder). 0, or -1.
int CheckNewFileTarget(const std::string& target, MessageSink& sink, NewFileRole role = NewFileRole::Image);

// The length limits of one platform's file names: the longest path and the
// longest name in a folder, in characters, and the characters that end a
// folder part (backslash, slash and colon on Windows, "/" elsewhere).
struct TempNameLimits {
  size_t maxPath;
  size_t maxName;
  const char* separators;
};

// Candidate `n` (0, 1, ...) of process `id` for a temporary file in the folder
// of `target`: "<target>.dw<id>-<n>.tmp" where that fits the limits, else a
// shorter name in the same folder that does.
std::string TempNameBeside(const std::string& target, unsigned long id, int n, const TempNameLimits& limits);

class NewImageFile {
 public:
  NewImageFile() = default;
  ~NewImageFile() { Abandon(); }
  NewImageFile(const NewImageFile&) = delete;
  NewImageFile& operator=(const NewImageFile&) = delete;

  // Checks the target (CheckNewFileTarget) and creates the new, empty file
  // beside it, open for writing without text translation. 0, or -1 after
  // its message.
  int Create(const std::string& target, MessageSink& sink, NewFileRole role = NewFileRole::Image);

  FILE* Stream() const { return stream_; }
  // True when the target existed when the file was created: Commit then
  // replaces it.
  bool Replacing() const { return replacing_; }
  // The file that was there has been removed by this program: Commit takes
  // a free name (and asks if another program took it meanwhile).
  void TargetRemoved() { replacing_ = false; }

  // Takes everything from byte `size` on off the file again, whatever the
  // stream still held unwritten. 0, or -1.
  int CutTo(uint64_t size);

  // Puts the complete file durably in the target's place (flushed and
  // synced before, the folder synced after) and closes it. A replaced
  // file's permissions, owner (where allowed) and ACL carry over. 0, or -1
  // after its message, with the unfinished file removed.
  int Commit(MessageSink& sink);

  // Closes and removes the unfinished file; an old file of the target's
  // name stays as it was. Safe to call twice.
  void Abandon();

 private:
  // Steps of Commit where the platform needs them.
  int Replace(MessageSink& sink);
  int LinkNew(MessageSink& sink);
  int CarryOverAttributes();
  int FailWrite(MessageSink& sink);

  FILE* stream_ = nullptr;
  std::string shownName_;  // the target as the user named it, for messages
  std::string target_;     // the file the image takes the place of (links resolved)
  std::string tempPath_;  // the new file's name until Commit; empty for an anonymous file
  int folderFd_ = -1;
  bool replacing_ = false;    // the target existed when the file was created
  // Held on that file from Create to Commit, so that no file made meanwhile
  // can take its inode number and pass for it (-1: none).
  int replacedFd_ = -1;
};

}  // namespace dw
