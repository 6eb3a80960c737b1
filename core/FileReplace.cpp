// SPDX-License-Identifier: MIT
#include "FileReplace.h"

namespace dw {

// The forms, longest first: "<target>.dw<id>-<n>.tmp", which tells whose
// file it is, then "~dw<id>-<n>.tmp" and "~<n>" in the target's folder. The
// last is never longer than a valid target's own name (an extension and at
// least one character), so some form fits wherever the target does.
std::string TempNameBeside(const std::string& target, unsigned long id, int n, const TempNameLimits& limits) {
  const std::string tag = std::to_string(id) + "-" + std::to_string(n);
  const size_t nameStart = target.find_last_of(limits.separators) + 1;  // 0 when there is no folder
  const std::string folder = target.substr(0, nameStart);
  const std::string names[] = {target.substr(nameStart) + ".dw" + tag + ".tmp", "~dw" + tag + ".tmp",
                               "~" + std::to_string(n)};
  for (const std::string& name : names)
    if (name.size() <= limits.maxName && folder.size() + name.size() <= limits.maxPath) return folder + name;
  return folder + names[2];
}

}  // namespace dw
