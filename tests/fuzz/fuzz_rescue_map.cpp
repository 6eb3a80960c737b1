// SPDX-License-Identifier: MIT
// The reader of emergency-read maps on arbitrary texts: a map it takes
// names sectors in ascending order, each within the disk it covers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "RescueMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dw::RescueMap map;
  if (dw::ParseRescueMap(std::string(reinterpret_cast<const char*>(data), size), &map) != 0) return 0;
  for (size_t i = 0; i < map.unreadable.size(); ++i) {
    if (static_cast<uint64_t>(map.unreadable[i]) * 512 >= map.diskBytes) __builtin_trap();
    if (i > 0 && map.unreadable[i] <= map.unreadable[i - 1]) __builtin_trap();
  }
  return 0;
}
