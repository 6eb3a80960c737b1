// SPDX-License-Identifier: MIT
#include "MessageLines.h"

#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "CancelSignals.h"
#include "ControlCharacters.h"
#include "LineMessages.h"
#include "LinuxFloppyDevice.h"
#include "Messages.h"
#include "TerminalAnswers.h"

namespace dw {

std::string DriveText(const std::string& drive) {
  return drive + " (" + LinuxFloppyDevice::PathForDrive(drive) + ")";
}

MsgAnswer CMessageLines::Show(const Message& message) {
  std::lock_guard<std::mutex> lock(errors_.Lock());
  errors_.ClearProgressLine();
  if (message.kind == MsgKind::ReplaceImage && resumeRefused_) return MsgAnswer::No;
  // A cancel signal answered the question before: nothing more is asked.
  if (message.buttons == MsgButtons::YesNo && CancelSignal()) return MsgAnswer::No;
  // The advice about anti-virus software is for Windows. Names in a message
  // may come from a disk or a list: on a terminal they must not act as commands.
  const std::string shown = ForStandardError(
      message.kind == MsgKind::StubSourceFailed ? message.text.substr(0, message.text.find('\n')) : message.text);
  std::fprintf(stderr, "diskwright: %s%s", MessageLabel(message.icon), shown.c_str());
  if (message.buttons != MsgButtons::YesNo) {
    std::fputc('\n', stderr);
    return MsgAnswer::Ok;
  }
  return Answer(message);
}

// A question's answer, after its text.
MsgAnswer CMessageLines::Answer(const Message& message) {
  if (message.kind == MsgKind::ResumeRescue && resume_) {
    std::fputs(" [y/N] yes (--resume)\n", stderr);
    return MsgAnswer::Yes;
  }
  if (message.kind == MsgKind::ResumeRescue && replace_) {
    std::fputs(" [y/N] no (--replace)\n", stderr);
    return MsgAnswer::No;
  }
  if (message.kind == MsgKind::ResumeRescue && !CanAskOnTerminal()) {
    // A script says which it wants: neither answer is safe to guess.
    std::fprintf(stderr, "\ndiskwright: error: %s\n", MessageText(IDS_RESUME_UNANSWERED));
    resumeRefused_ = true;
    return MsgAnswer::No;
  }
  if (replace_ && (message.kind == MsgKind::ReplaceImage || message.kind == MsgKind::NameAppeared)) {
    std::fputs(" [y/N] yes (--replace)\n", stderr);
    return MsgAnswer::Yes;
  }
  if (!CanAskOnTerminal()) {
    // Without a terminal nobody can answer: the safe answer overwrites nothing.
    std::fputs(" [y/N] no (standard input is not a terminal)\n", stderr);
    return MsgAnswer::No;
  }
  std::fputs(" [y/N] ", stderr);
  std::fflush(stderr);
  return ReadYesAnswer() ? MsgAnswer::Yes : MsgAnswer::No;
}

void CMessageLines::ShowLine(const std::string& line, bool bell) {
  std::lock_guard<std::mutex> lock(errors_.Lock());
  errors_.ClearProgressLine();
  std::fprintf(stderr, "%s\n", ForStandardError(line).c_str());
  // The bell sounds on a terminal; in a file or a pipe it would be a byte of the log.
  if (bell && errors_.IsTerminal()) std::fputc('\a', stderr);
  std::fflush(stderr);
}

std::string CMessageLines::DriveDisplayName(const std::string& drive) { return DriveText(drive); }

std::string CMessageLines::DeviceErrorReason(uint32_t code) { return std::strerror(static_cast<int>(code)); }

// /dev/fd0 is root:floppy 0660 on Debian, a USB drive root:disk 0660: a
// user outside the group is refused.
std::string CMessageLines::DeviceAccessHint(const std::string& drive, uint32_t code) {
  if (code != EACCES && code != EPERM) return std::string();
  const std::string path = LinuxFloppyDevice::PathForDrive(drive);
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || (st.st_mode & S_IRWXG) == 0 || st.st_gid == 0) return std::string();
  const struct group* owners = getgrgid(st.st_gid);
  if (!owners) return std::string();
  const struct passwd* me = getpwuid(geteuid());
  const std::string user = me ? me->pw_name : "$USER";
  return FormatMessageId(IDS_JOIN_GROUP, {path, owners->gr_name, user, owners->gr_name});
}

}  // namespace dw
