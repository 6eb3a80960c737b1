// The checks and questions of the two Start handlers, made before a job is
// started. Both front ends call them; the questions go through the sink.
#pragma once

#include <string>

#include "MessageSink.h"
#include "Settings.h"

namespace dw {

// Read-floppy checks (57671, 57680, 57678, 123, 103). 0 to start, -1 to stop.
int CheckStartRead(const std::string& outputPath, const Settings& settings, MessageSink& sink);

// Write-floppy checks (57672, 57670). 0 to start, -1 to stop.
int CheckStartWrite(const std::string& imagePath, const Settings& settings, MessageSink& sink);

// Shows 102 after the user cancelled a running job.
void ShowCancelled(MessageSink& sink);

}  // namespace dw
