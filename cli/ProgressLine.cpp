// SPDX-License-Identifier: MIT
#include "ProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "Messages.h"

namespace dw {

CProgressLine::CProgressLine(CErrorStream& errors, const TransferState& state, int statusTextId, bool quiet)
    : errors_(errors),
      state_(state),
      statusTextId_(statusTextId),
      quiet_(quiet),
      timingStart_(std::chrono::steady_clock::now()) {}

// "  0:17 left" from the pace so far of the read, write or verify that
// `percent` counts; empty until that pace is known.
std::string CProgressLine::TimeLeftText(int percent, bool verifying) {
  const auto now = std::chrono::steady_clock::now();
  if (verifying != timingVerify_) {
    timingVerify_ = verifying;
    timingStart_ = now;
  }
  const long long elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - timingStart_).count();
  if (percent <= 0 || percent >= 100 || elapsed < 1) return std::string();
  const long long left = elapsed * (100 - percent) / percent;
  const long seconds = static_cast<long>(left % 60);
  return FormatText("  %d:%s%d left", {static_cast<long>(left / 60), seconds < 10 ? "0" : "", seconds});
}

void CProgressLine::Show(const TransferState::View& shown, bool final) {
  if (quiet_) return;
  std::lock_guard<std::mutex> lock(errors_.Lock());
  const int percent = shown.percent;
  const int textId = shown.verifying ? IDS_VERIFYING_FLOPPY : statusTextId_;
  const std::string what =
      shown.retryPass > 0
          ? FormatMessageId(IDS_RETRYING_SECTORS, {shown.retrySectors, shown.retryPass, shown.retryPasses})
          : FormatMessageId(textId, {state_.KindText()});
  const std::string progress = FormatText("Progress [%d%%]", {percent});
  const int amountId = shown.verifying ? IDS_AMOUNT_VERIFIED : IDS_AMOUNT_AND_RATE;
  const std::string amount = FormatMessageId(amountId, {static_cast<long>(shown.kBCopied), state_.RateText()});
  const std::string left = final ? std::string() : TimeLeftText(percent, shown.verifying != 0);
  std::string line = what + "  " + progress + "  " + amount + left;
  if (errors_.IsTerminal()) {
    // One line that never wraps, or rewriting it would leave its start
    // behind: on a narrow terminal the percentage and the time left stay.
    struct winsize size = {};
    const size_t width = ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1u : 0;
    if (width && line.size() > width) line = progress + "  " + amount + left;
    if (width && line.size() > width) line = progress + left;
    if (width && line.size() > width) line.resize(width);
    errors_.EraseProgressLine();
    std::fputs(line.c_str(), stderr);
    errors_.SetProgressShown(!final, line.size());
    if (final) std::fputc('\n', stderr);
  } else if (line != lastReportedLine_ &&
             (final || percent / 10 != lastReportedDecile_ || what != lastReportedStatus_)) {
    // In a log one line per tenth of the disk or of a retry pass, and the last, is enough.
    lastReportedDecile_ = percent / 10;
    lastReportedStatus_ = what;
    lastReportedLine_ = line;
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  std::fflush(stderr);
}

}  // namespace dw
