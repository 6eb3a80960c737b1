// SPDX-License-Identifier: MIT
// The write job is shared with diskwright and raises diskwright's messages;
// diskhatch shows each of them as the entry of its own table.
#pragma once

#include <cstdint>
#include <string>

#include "MessageSink.h"

namespace dw {

// What the stub knows when a job message arrives.
struct JobMessageContext {
  std::string drive;           // "A:" or "B:"
  std::string imagePath;       // the stub's own file
  uint32_t lastWriteError = 0;  // code of the last failed sector write
};

struct HatchMessage {
  int id;            // diskhatch string ID, 0 when the job's text is shown as it came
  std::string text;  // formatted text
};

// The diskhatch message for the job's `message`: by its kind where the stub
// words it its own way (which drive or file could not be opened), else by its ID.
HatchMessage HatchMessageForJob(const Message& message, const JobMessageContext& context);

}  // namespace dw
