// What the online tests share: the servers that with-online-servers started
// (their folders and ports come in the environment) and the Server setting.
#pragma once

#include <cstdlib>
#include <string>

#include "AppTestSupport.h"

namespace dw {
namespace apptest {

inline std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A path below the folder of the server `name` ("plain", "slow", ...), or
// next to it for its log ("plain.log" with an empty `name`), as a Windows path.
inline std::string ServerPath(const std::string& name, const std::string& below = "") {
  return WindowsPath(Env("DW_ONLINE_DIR") + "/" + name + (below.empty() ? "" : "/" + below));
}

// Points diskwright at 127.0.0.1 and the port in the environment variable `portVariable`.
inline bool UseServer(const char* portVariable) {
  return SetUserString("Software\\Morvane Software\\Diskwright\\Settings", "Server",
                       "127.0.0.1:" + Env(portVariable));
}

}  // namespace apptest
}  // namespace dw
