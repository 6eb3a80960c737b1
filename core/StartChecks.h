// SPDX-License-Identifier: MIT
// The checks and questions of the two Start handlers, made before a job is
// started. Both front ends call them; the questions go through the sink.
#pragma once

#include <string>

#include "MessageSink.h"
#include "Settings.h"

namespace dw {

// Read-floppy checks (57671, 57680, 57678, 123, 57725, 103). 0 to start, -1
// to stop. An emergency read into an image whose map names unreadable
// sectors asks 57725 first: Yes sets *resume (read only those sectors), No
// goes on to the replace question.
int CheckStartRead(const std::string& outputPath, const Settings& settings, MessageSink& sink,
                   bool* resume = nullptr);

// Write-floppy checks (57672, 57670). 0 to start, -1 to stop.
int CheckStartWrite(const std::string& imagePath, const Settings& settings, MessageSink& sink);

// Shows 102 after the user cancelled a running job.
void ShowCancelled(MessageSink& sink);

}  // namespace dw
