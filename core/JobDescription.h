// SPDX-License-Identifier: MIT
// What one transfer job is to do. Its starter (the Windows main window, the
// Linux front end, diskhatch, a test) fills it in from its own choices and
// settings; the job keeps a copy from the moment it is built, so nothing the
// starter changes later reaches a running job.
#pragma once

#include <string>

namespace dw {

struct JobDescription {
  std::string drive = "A:";      // floppy drive: "A:" or "B:"
  std::string imagePath;         // the image a read creates or a write reads
  std::string description;       // read: text for the new image's trailer
  bool compressed = false;       // .imz and .exe (the extension check decides)
  int imageSectorsPerTrack = 0;  // write: the image's trailer value; 0 = none
  bool emergency = false;        // read: one sector a request, unreadable sectors saved as zeros
  bool compatible = false;       // read: an .img gets no description trailer
  bool verify = false;           // write: read the disk back afterwards and compare
  int retries = 3;               // emergency read: passes over the unreadable sectors after the first
  bool resume = false;           // emergency read: read only the sectors the image's map marks unreadable
  bool commandLineMode = false;  // started by a switch; the process ends after the job
  // True when the starter, after a cancel, waits for the worker and reports
  // its outcome: then a cancel that comes after the last chunk lets the job
  // end as done. False when the starter reports "cancelled" at once: then the
  // job honours a cancel after the last chunk too.
  bool cancelWaitsForOutcome = false;
};

}  // namespace dw
