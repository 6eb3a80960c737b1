// SPDX-License-Identifier: MIT
// An image is untrusted: its texts shown on a terminal must not act as
// commands.
#pragma once

#include <string>

namespace dw {

// `text` with its control characters (C0, DEL, C1 as UTF-8) and its
// backslashes shown as escapes (\x1b, \u009b, \\), for a terminal.
std::string EscapeControlCharacters(const std::string& text);

// `text` as standard output shows it: escaped on a terminal, as it is for a
// script.
std::string ForStandardOutput(const std::string& text);

// A message as standard error shows it: on a terminal escaped as above but
// for its line breaks, which the messages' own texts use; as it is for a
// script.
std::string ForStandardError(const std::string& text);

}  // namespace dw
