// SPDX-License-Identifier: MIT
#include "ExitStatus.h"

namespace dw {

// Turns the way a job ended into the number a script sees, and keeps the table that explains those
// numbers to the user. The two are not linked: the table spells its statuses as plain text, so a
// change in the switch or the enum must be made in the table by hand.
const std::vector<ExitStatusText>& ExitStatusTexts() {
  static const std::vector<ExitStatusText> texts = {
      {"0", "done exactly: the image or the disk holds exactly what was read or written"},
      {"1", "failed: the transfer had begun and failed (a write may have left the disk partly written; a read "
            "leaves no new image, and an older image of that name as it was); for --compare: the disk differs "
            "from the image; for --extract: a file could not be written, or an existing one was kept"},
      {"2", "usage error: an unknown option, a missing value or an argument left over; nothing was touched"},
      {"3", "done with unreadable sectors: an emergency read completed, with zeros where sectors could not be read; the map IMAGE.map names them; for --extract: damaged files were extracted with zeros where their sectors were lost"},
      {"4", "refused: nothing on the disk or in the image changed (a refused image or target, a question "
            "answered No, a busy drive, no disk, an unknown medium, a mismatch, write protection, a drive that "
            "cannot be opened); for --compare: the disk could not be compared"},
      {"128+N", "cancelled by signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP); a partly read image is removed, an "
                "older image stays as it was, a write leaves the disk partly written"},
  };
  return texts;
}

int ExitStatusFor(JobOutcome outcome, int cancelSignal) {
  switch (outcome) {
    case JobOutcome::Done:
      return EXIT_DONE;
    case JobOutcome::DoneWithLosses:
      return EXIT_DONE_WITH_LOSSES;
    case JobOutcome::Refused:
      return EXIT_REFUSED;
    // Shares status 1 with a failed job, so a script cannot tell the two apart by the number.
    case JobOutcome::Differs:  // like cmp: the two differ
    case JobOutcome::Failed:
      return EXIT_FAILED;
    case JobOutcome::Cancelled:
      // SIGINT is signal 2, so Ctrl-C gives 128 + 2 = 130.
      return EXIT_SIGNALLED + cancelSignal;
  }
  // Reached when the value matches no case above; it then counts as a failure.
  return EXIT_FAILED;
}

}  // namespace dw
