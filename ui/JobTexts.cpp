// SPDX-License-Identifier: MIT
// On its own: diskhatch, which words its progress in its own table, never
// links diskwright's texts.
#include "JobTexts.h"

#include "Messages.h"

namespace dw {

namespace {

// "Progress [42%]" for the job's first phase; a verify or a retry pass,
// which count from 0 again, by their own names.
std::string DiskwrightCaption(const TransferState::View& view) {
  if (view.retryPass > 0)
    return FormatMessageId(IDS_RETRY_TITLE, {view.retryPass, view.retryPasses, view.percent});
  if (view.verifying) return FormatMessageId(IDS_VERIFY_TITLE, {view.percent});
  return FormatText("Progress [%d%%]", {view.percent});
}

}  // namespace

const JobTexts kDiskwrightJobTexts = {
    IDS_READING_FLOPPY,
    IDS_WRITING_FLOPPY,
    IDS_AMOUNT_AND_RATE,
    {IDD_PROGRESS, IDC_PROGRESS_BAR, IDC_PROGRESS_STATUS, IDC_PROGRESS_AMOUNT, DiskwrightCaption,
     IDS_VERIFYING_FLOPPY, true, IDS_RETRYING_SECTORS, IDS_AMOUNT_VERIFIED},
};

}  // namespace dw
