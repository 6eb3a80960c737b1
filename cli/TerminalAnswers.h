// SPDX-License-Identifier: MIT
// Questions answered on the terminal: only "y" or "yes" is Yes; Enter, any
// other answer, the end of input (Ctrl-D) and a cancel signal are No.
// Without a terminal on standard input nobody can answer.
#pragma once

#include <string>

namespace dw {

// One line typed on standard input, without its newline; false at its end
// and when a cancel signal arrives.
bool ReadAnswerLine(std::string* answer);

// True when standard input is a terminal someone can answer on.
bool CanAskOnTerminal();

// Reads one answer line from standard input (the question has been
// written). True for Yes.
bool ReadYesAnswer();

}  // namespace dw
