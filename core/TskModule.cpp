// SPDX-License-Identifier: MIT
#include "TskModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

// Linked in only where the walk is part of the program itself.
#pragma weak DwTskWalkFat
#pragma weak DwTskVersion

#ifndef DISKWRIGHT_TSK_MODULE_DIR
#define DISKWRIGHT_TSK_MODULE_DIR "lib/diskwright"
#endif

namespace dw {

namespace {

// Finds the libtsk walk's two functions, linked in or through dlopen, and keeps the result for the
// life of the process.
constexpr const char* kModuleName = "diskwright-tsk.so";

// The folder of the running program, "" when it cannot be told.
std::string ProgramFolder() {
  char path[PATH_MAX];
  // readlink adds no terminating null, so the string below is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  const std::string program(path, static_cast<size_t>(length));
  return program.substr(0, program.rfind('/'));
}

TskModule Load() {
  TskModule module;
  // Weak symbols that nothing defines have null addresses.
  if (DwTskWalkFat && DwTskVersion) {
    module.walk = DwTskWalkFat;
    module.version = DwTskVersion;
    return module;
  }
  const std::string folder = ProgramFolder();
  // With the default directory, a program in /usr/bin tries /usr/bin first, then
  // /usr/bin/../lib/diskwright.
  const std::string places[] = {folder + "/" + kModuleName,
                                folder + "/../" + DISKWRIGHT_TSK_MODULE_DIR + "/" + kModuleName};
  for (const std::string& place : places) {
    void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      // A missing file never replaces an earlier problem; one that exists but fails to load does.
      if (access(place.c_str(), F_OK) == 0 || module.problem.empty()) module.problem = dlerror();
      continue;
    }
    module.walk = reinterpret_cast<DwTskWalkFatFunction>(dlsym(handle, "DwTskWalkFat"));
    module.version = reinterpret_cast<DwTskVersionFunction>(dlsym(handle, "DwTskVersion"));
    // problem may still hold the first place's failure here, so success shows in walk.
    if (module.walk && module.version) return module;
    module.problem = place + " is not diskwright's libtsk module";
    module.walk = nullptr;
  }
  return module;
}

}  // namespace

const TskModule& LoadTskModule() {
  // Initialised once, even with concurrent callers; a failed load is kept too and not retried.
  static const TskModule module = Load();
  return module;
}

}  // namespace dw
