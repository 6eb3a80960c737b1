#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "FileReplace.h"
#include "WinPlatformFlags.h"

namespace dw {

// The ANSI calls take paths of up to MAX_PATH - 1 characters; a name in a
// folder has at most 255.
const TempNameLimits kWindowsNames = {MAX_PATH - 1, 255, "\\/:"};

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

int ReplaceFileWith(const std::string& temp, const std::string& target) {
  if (g_nNtMajorVersion != 0) return MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : -1;
  // Windows 9x has no replacing move.
  if (GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES && !DeleteFileA(target.c_str())) return -1;
  return MoveFileA(temp.c_str(), target.c_str()) ? 0 : -1;
}

}  // namespace dw
