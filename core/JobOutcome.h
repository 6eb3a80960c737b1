// SPDX-License-Identifier: MIT
// How a transfer job ended. The job returns it; each starter maps it to its
// own result (the Windows window's sound and messages, diskhatch's closing
// message, the Linux exit status).
#pragma once

namespace dw {

enum class JobOutcome {
  Done,            // every sector was transferred
  DoneWithLosses,  // an emergency read finished; unreadable sectors are zeros in the image
  Refused,         // the job stopped before it changed anything: the drive, the disk, the image or its
                   // target refused (its message says why)
  Failed,          // the job stopped on an error once the transfer had begun; its message says why
  Differs,         // a compare found the disk different from the image
  Cancelled,       // the starter cancelled the job; it posted no last status
};

}  // namespace dw
