// SPDX-License-Identifier: MIT
// The write job is shared with diskwright and raises diskwright's messages;
// diskhatch shows each of them as the entry of its own table.
#pragma once

#include <cstdint>
#include <string>

namespace dw {

// What the stub knows when a job message arrives.
struct JobMessageContext {
  std::string drive;           // "A:" or "B:"
  std::string imagePath;       // the stub's own file
  uint32_t lastWriteError = 0;  // code of the last failed sector write
  bool imageOpens = true;      // whether the own file can be opened for reading
};

struct HatchMessage {
  int id;            // diskhatch string ID, 0 when the job's text is shown as it came
  std::string text;  // formatted text
};

// The diskhatch message for the job's message `id` with its formatted `text`.
HatchMessage HatchMessageForJob(int id, const std::string& text, const JobMessageContext& context);

}  // namespace dw
