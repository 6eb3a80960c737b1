// SPDX-License-Identifier: MIT
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "FileReplace.h"
#include "Messages.h"
#include "WinPlatformFlags.h"

namespace dw {

namespace {

// The ANSI calls take paths of up to MAX_PATH - 1 characters; a name in a
// folder has at most 255.
const TempNameLimits kWindowsNames = {MAX_PATH - 1, 255, "\\/:"};

// A new, empty file beside `target` under a name no file has yet.
FILE* CreateFileBeside(const std::string& target, std::string* tempPath) {
  for (int n = 0; n < 100; ++n) {
    const std::string name = TempNameBeside(target, GetCurrentProcessId(), n, kWindowsNames);
    int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    FILE* file = _fdopen(fd, "wb");
    if (!file) {
      _close(fd);
      DeleteFileA(name.c_str());
      return nullptr;
    }
    *tempPath = name;
    return file;
  }
  return nullptr;
}

// The NT family replaces in one call; Windows 9x deletes the old file, then moves.
int ReplaceFileWith(const std::string& temp, const std::string& target) {
  if (g_nNtMajorVersion != 0) return MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : -1;
  if (GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES && !DeleteFileA(target.c_str())) return -1;
  return MoveFileA(temp.c_str(), target.c_str()) ? 0 : -1;
}

void ShowStop(MessageSink& sink, int id, const std::string& text) {
  sink.ShowMessage(id, text, MsgIcon::Stop, MsgButtons::Ok);
}

}  // namespace

// What no new file can ever take, found before the disk is read: a path or
// a name longer than the system takes, a folder of that name.
int CheckNewFileTarget(const std::string& target, MessageSink& sink, NewFileRole role) {
  const size_t nameStart = target.find_last_of(kWindowsNames.separators) + 1;
  if (target.size() > kWindowsNames.maxPath || target.size() - nameStart > kWindowsNames.maxName) {
    ShowStop(sink, IDS_CREATE_FAILED_BECAUSE,
             FormatMessageId(IDS_CREATE_FAILED_BECAUSE, {target, std::strerror(ENAMETOOLONG)}));
    return -1;
  }
  const DWORD attributes = GetFileAttributesA(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  const int id = role == NewFileRole::Map ? IDS_MAP_NOT_A_FILE : IDS_NOT_A_FILE;
  ShowStop(sink, id, FormatMessageId(id, {target}));
  return -1;
}

int NewImageFile::Create(const std::string& target, MessageSink& sink, NewFileRole role) {
  Abandon();
  if (CheckNewFileTarget(target, sink, role) != 0) return -1;
  shownName_ = target;
  target_ = target;
  // No Windows name holds "?": in a name this ANSI program was given it
  // stands for a character the system's code page has no letter for.
  if (target.find('?') != std::string::npos) {
    ShowStop(sink, IDS_NAME_NOT_IN_CODE_PAGE, FormatMessageId(IDS_NAME_NOT_IN_CODE_PAGE, {target}));
    return -1;
  }
  replacing_ = GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES;
  stream_ = CreateFileBeside(target, &tempPath_);
  if (stream_) return 0;
  ShowStop(sink, IDS_CREATE_FAILED, FormatMessageId(IDS_CREATE_FAILED, {target}));
  return -1;
}

int NewImageFile::Commit(MessageSink& sink) {
  if (!stream_) return -1;
  errno = 0;
  const bool closed = std::fclose(stream_) == 0;
  const int failure = errno == ENOSPC ? IDS_IMAGE_DISK_FULL : IDS_WRITE_IMAGE_FAILED;
  stream_ = nullptr;
  if (!closed) {
    Abandon();
    ShowStop(sink, failure, MessageText(failure));
    return -1;
  }
  if (ReplaceFileWith(tempPath_, target_) != 0) {
    Abandon();
    ShowStop(sink, IDS_CREATE_FAILED, FormatMessageId(IDS_CREATE_FAILED, {shownName_}));
    return -1;
  }
  tempPath_.clear();
  return 0;
}

// The C run time drops what a failed flush left in the stream's buffer (it
// empties the buffer whether or not its write went through), so a flush
// here cannot put those bytes back after the cut; then the file is cut.
int NewImageFile::CutTo(uint64_t size) {
  if (!stream_ || size > 0x7FFFFFFF) return -1;
  std::fflush(stream_);
  if (_chsize(_fileno(stream_), static_cast<long>(size)) != 0) return -1;
  std::clearerr(stream_);
  return std::fseek(stream_, static_cast<long>(size), SEEK_SET) == 0 ? 0 : -1;
}

void NewImageFile::Abandon() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!tempPath_.empty()) DeleteFileA(tempPath_.c_str());
  tempPath_.clear();
}

}  // namespace dw
