// SPDX-License-Identifier: MIT
// The progress numbers a job updates after every chunk, and the rate text
// of the amount line.
#pragma once

#include <cstdint>
#include <string>

#include "TransferState.h"

namespace dw {

// Rate text of the amount line: "0" during the first second, else kB per
// second over the whole job with one decimal.
std::string RateText(uint32_t kBCopied, long long elapsedSeconds);

// After a chunk: percent = bytes done × 100 / total size, kB copied = bytes
// done / 1024, and the rate text over the job's elapsed whole seconds.
void UpdateProgress(TransferState& state, uint64_t bytesDone, long long totalSize, long long elapsedSeconds);

}  // namespace dw
