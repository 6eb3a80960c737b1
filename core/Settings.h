// SPDX-License-Identifier: MIT
// The user settings, named like their registry values, with their
// defaults. One process-wide instance; the Windows program loads and stores
// it in the registry, command-line switches change it for one run only.
// The jobs never read it: their starters put what a job needs into its
// JobDescription.
#pragma once

#include <string>

namespace dw {

constexpr int kMaxRetries = 99;

struct Settings {
  std::string FDLetter = "A:";  // floppy drive: "A:" or "B:"
  int Suppress = 0;             // 1 = no confirmation questions
  int Emergency = 0;            // 1 = emergency read mode (one sector a request, bad sectors kept)
  int Sound = 1;                // 1 = completion sound
  int Compatible = 0;           // 1 = .img without description trailer
  int WindowFx = 1;             // 1 = window fade effect
  int Verify = 1;               // 1 = read the floppy back after writing it and compare
  int Retries = 3;              // passes of an emergency read over its unreadable sectors (0 to kMaxRetries)
};

extern Settings g_settings;

}  // namespace dw
