// SPDX-License-Identifier: MIT
// The one way the Linux program runs a job, for every command that has
// one: on a worker thread, while this thread shows its progress and waits
// for it; Ctrl-C, SIGTERM and SIGHUP cancel it (the worker stops after its
// chunk and its outcome is waited for, so a cancelled read removes its
// partial image before the process ends); its outcome becomes the exit
// status, and a cancel is told.
#pragma once

#include <string>

#include "Command.h"
#include "ImageInput.h"
#include "JobDescription.h"
#include "JobEvents.h"
#include "JobOutcome.h"
#include "MessageLines.h"

namespace dw {

struct JobRequest {
  JobKind kind = JobKind::Read;
  JobDescription job;
  int statusTextId = 0;  // what the progress line says the job does
};

struct JobResult {
  JobOutcome outcome = JobOutcome::Refused;  // Refused too when the job never began
  int status = 0;                            // the exit status of that outcome
  std::string digest;                        // the SHA-256 of the job's sector area, once done
};

// What the command line asks of a job: its drive, image, description and
// the choices of a read and a write; the job's starter waits for its
// outcome after a cancel. The command adds what it found out (the image's
// form, its sectors per track, a resume).
JobDescription JobDescriptionFor(const LinuxCommandLine& line);

// Runs the job of `request`. `input`, when given, is the image the job
// reads, opened already; the job takes it over. A cancel signal that came
// before the job began refuses it: nothing was touched.
JobResult RunJob(const JobRequest& request, const LinuxCommandLine& line, CommandContext& context,
                 CMessageLines& messages, CImageInput* input);

// A command that stopped before its job: refused (4), unless a cancel
// signal interrupted a question (128 + N, the cancel told).
int RefusedOrCancelled(CMessageLines& messages);

}  // namespace dw
