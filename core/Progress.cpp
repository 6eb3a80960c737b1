// SPDX-License-Identifier: MIT
#include "Progress.h"

#include <cstdio>

namespace dw {

// Derives the transfer state's percentage, kB count and rate from bytes done and elapsed seconds.
std::string RateText(uint32_t kBCopied, long long elapsedSeconds) {
  if (elapsedSeconds <= 0) return "0";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(kBCopied) / static_cast<double>(elapsedSeconds));
  return text;
}

void UpdateProgress(TransferState& state, uint64_t bytesDone, long long totalSize, long long elapsedSeconds) {
  // Multiplying first keeps the fraction: 368640 of 737280 bytes gives 50, not 0. totalSize must
  // not be 0.
  state.percent = static_cast<int32_t>(bytesDone * 100 / static_cast<uint64_t>(totalSize));
  state.kBCopied = static_cast<uint32_t>(bytesDone / 1024);
  state.SetRateText(RateText(state.kBCopied, elapsedSeconds));
}

}  // namespace dw
