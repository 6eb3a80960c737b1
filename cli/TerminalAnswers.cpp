// SPDX-License-Identifier: MIT
#include "TerminalAnswers.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "CancelSignals.h"

namespace dw {

// The flag is polled, so a signal that comes just before the wait begins is
// not lost.
bool ReadAnswerLine(std::string* answer) {
  for (;;) {
    if (CancelSignal()) return false;
    struct pollfd ready = {STDIN_FILENO, POLLIN, 0};
    const int n = poll(&ready, 1, 100);
    if (n < 0 && errno != EINTR) return false;
    if (n <= 0) continue;
    char c;
    const ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return !answer->empty();
    if (c == '\n') return true;
    *answer += c;
  }
}

bool CanAskOnTerminal() { return isatty(STDIN_FILENO) != 0; }

bool ReadYesAnswer() {
  std::string answer;
  if (!ReadAnswerLine(&answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

}  // namespace dw
