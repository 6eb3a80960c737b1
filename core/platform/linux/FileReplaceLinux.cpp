#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "FileReplace.h"

namespace dw {

const TempNameLimits kLinuxNames = {PATH_MAX - 1, NAME_MAX, "/"};

FILE* CreateFileBeside(const std::string& target, std::string* tempPath) {
  for (int n = 0; n < 100; ++n) {
    const std::string name = TempNameBeside(target, static_cast<unsigned long>(getpid()), n, kLinuxNames);
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    FILE* file = fdopen(fd, "wb");
    if (!file) {
      close(fd);
      unlink(name.c_str());
      return nullptr;
    }
    *tempPath = name;
    return file;
  }
  return nullptr;
}

int ReplaceFileWith(const std::string& temp, const std::string& target) {
  return std::rename(temp.c_str(), target.c_str()) == 0 ? 0 : -1;
}

}  // namespace dw
