// SPDX-License-Identifier: MIT
// The strings a job runner's progress window shows, from the program's own
// table, and the window's layout: constants of each program.
#pragma once

#include <windows.h>

#include "ProgressDialog.h"

namespace dw {

struct JobTexts {
  UINT readTextId;    // "Reading floppy (%s)"
  UINT writeTextId;   // "Writing floppy (%s)"
  UINT amountTextId;  // "%d kB copied (%s kB/sec)"
  ProgressLayout layout;  // with the verify and retry texts
};

// diskwright's: IDS_READING_FLOPPY, IDS_WRITING_FLOPPY, IDS_AMOUNT_AND_RATE,
// IDS_VERIFYING_FLOPPY, IDS_RETRYING_SECTORS, IDS_AMOUNT_VERIFIED and the
// captions IDS_VERIFY_TITLE and IDS_RETRY_TITLE in its progress window
// (IDD_PROGRESS).
extern const JobTexts kDiskwrightJobTexts;

}  // namespace dw
