// SPDX-License-Identifier: MIT
// The checks and questions of the two Start handlers, made before a job is
// started. Both front ends call them; the questions go through the sink.
#pragma once

#include <string>

#include "MessageSink.h"
#include "Settings.h"
#include "TransferState.h"

namespace dw {

// The choices the checks depend on: the Windows program takes them from its
// settings, the Linux program from its command line.
struct StartChoices {
  bool suppress = false;    // no confirmation questions
  bool compatible = false;  // an .img without description trailer
  bool emergency = false;   // emergency read mode
};

StartChoices StartChoicesOf(const Settings& settings);

// Read-floppy checks (IDS_OUTPUT_ON_FLOPPY, IDS_COMPATIBLE_NO_DESCRIPTION,
// IDS_EMERGENCY_NEEDS_IMG, IDS_READ_ONLY, IDS_RESUME_RESCUE,
// IDS_REPLACE_FILE). 0 to start, -1 to stop. An emergency read into an image
// whose map names unreadable sectors asks IDS_RESUME_RESCUE first: Yes sets
// *resume (read only those sectors), No goes on to the replace question.
int CheckStartRead(const std::string& outputPath, const Settings& settings, MessageSink& sink,
                   bool* resume = nullptr);
int CheckStartRead(const std::string& outputPath, const StartChoices& choices, MessageSink& sink,
                   bool* resume = nullptr);

// Write-floppy checks (IDS_IMAGE_ON_FLOPPY, IDS_CONFIRM_OVERWRITE_DISK). 0 to start, -1 to stop.
int CheckStartWrite(const std::string& imagePath, const Settings& settings, MessageSink& sink);
int CheckStartWrite(const std::string& imagePath, const StartChoices& choices, MessageSink& sink);

// Shows IDS_CANCELLED after the user cancelled a running job.
void ShowCancelled(MessageSink& sink);
// The same from the cancelled job's transfer state: a write cancelled once
// the disk held the whole image (during its verify) says that the disk is
// written, not verified (IDS_WRITTEN_NOT_VERIFIED).
void ShowCancelled(MessageSink& sink, const TransferState& state);

}  // namespace dw
