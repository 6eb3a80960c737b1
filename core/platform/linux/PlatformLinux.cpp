// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "Platform.h"

namespace dw {

bool FileIsReadOnly(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  return (st.st_mode & S_IWUSR) == 0 || faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

bool NameIsTaken(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

namespace {

std::string ReadOwnProgramLink() {
  std::vector<char> buffer(4096);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return std::string();
  return std::string(buffer.data(), static_cast<size_t>(n));
}

}  // namespace

// Kept from the first call: once the program file is replaced or removed the
// link reads "PATH (deleted)", and the program must still know its own name.
std::string OwnProgramPath() {
  static const std::string path = ReadOwnProgramLink();
  return path;
}

std::FILE* OpenMemoryStream(const unsigned char* data, size_t size) {
  // The stream is opened for reading only, so the memory is never written.
  return fmemopen(const_cast<unsigned char*>(data), size, "r");
}

long long WallClockSeconds() { return static_cast<long long>(std::time(nullptr)); }

// Ten steps nicer than it was (a thread's nice value is its own on Linux),
// at most the nicest.
void LowerThreadPriority() {
  const id_t thread = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, thread);
  if (errno != 0) return;
  setpriority(PRIO_PROCESS, thread, nice + 10 < 19 ? nice + 10 : 19);
}

}  // namespace dw
