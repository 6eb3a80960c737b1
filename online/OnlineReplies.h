// SPDX-License-Identifier: MIT
// The replies of the two read-only services, parsed into what their dialogs
// show. A reply in another layout is not rejected: it is parsed by the same
// rules.
#pragma once

#include <string>
#include <vector>

namespace dw {

// The lines of a reply body: a line ends at LF or CR LF; the texts carry no
// line ends; a last line without one still counts, and a body that ends
// with a line end has no empty line after it.
std::vector<std::string> SplitReplyLines(const std::string& body);

// index.txt: line 1 the download address, then the history, in which a
// "$VERSION" line is a marker: it is dropped and the line after it is an
// ordinary history line; the line after the first marker met while the
// history is still empty is the newest version. A marker on the last line
// has no line after it and is dropped with nothing added.
struct UpdateInfo {
  std::string downloadAddress;
  std::string newestVersion;  // empty when no marker named one
  std::string history;        // lines joined by CR LF
};
UpdateInfo ParseUpdateReply(const std::vector<std::string>& lines);

// communicator.txt: line 1 the link text ("N/A" for none), line 2 its
// address, the rest the message (lines joined by CR LF).
struct CommunicatorInfo {
  std::string linkText;
  std::string linkAddress;
  std::string message;
  bool HasLink() const { return linkText != "N/A"; }
};
CommunicatorInfo ParseCommunicatorReply(const std::vector<std::string>& lines);

// Texts put into the dialogs' controls stay within what a control takes at
// once (an edit control's time grows with the square of its longest line):
// in an edit control no line is longer than kMaxEditLine characters, a
// longer one going on in the next line; a one-line text (status or link line)
// is cut at kMaxLineText characters.
constexpr size_t kMaxEditLine = 1024;
constexpr size_t kMaxLineText = 256;
// `text` with its lines separated by CR LF.
std::string BoundedEditText(const std::string& text);
std::string BoundedLineText(const std::string& text);

// True for the addresses a link may open: "http://" or "https://" (any case).
bool IsWebAddress(const std::string& address);

}  // namespace dw
