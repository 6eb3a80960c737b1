// SPDX-License-Identifier: MIT
// On its own: diskhatch, which words its progress in its own table, never
// links diskwright's texts.
#include "JobTexts.h"

#include "Messages.h"

namespace dw {

const JobTexts kDiskwrightJobTexts = {
    IDS_READING_FLOPPY,
    IDS_WRITING_FLOPPY,
    IDS_AMOUNT_AND_RATE,
    {IDD_PROGRESS, IDC_PROGRESS_BAR, IDC_PROGRESS_STATUS, IDC_PROGRESS_AMOUNT, true, IDS_VERIFYING_FLOPPY, true,
     IDS_RETRYING_SECTORS},
};

}  // namespace dw
