// SPDX-License-Identifier: MIT
// Where the core shows its messages: a message box on Windows, a line on
// standard error on Linux, a recorder in tests. Texts are already formatted;
// the string ID travels along so an owner can map it to its own table, and
// the message's kind says what a question asks or what failed, so that a
// front end decides by kind (answering a replace question itself, wording a
// failure its own way), never by an ID or a text.
#pragma once

#include <cstdint>
#include <string>

namespace dw {

enum class MsgIcon { Stop, Question, Exclamation, Information };
// YesNoCancel: the Windows program's prompt for a batch's next disk.
enum class MsgButtons { Ok, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Yes, No, Cancel };

enum class MsgKind {
  Note,  // told; nothing is decided on it
  // Questions.
  ReplaceImage,   // an existing file of the image's name: replace it?
  NameAppeared,   // a file took the image's name while the job ran: replace it?
  OverwriteDisk,  // the disk's contents are about to be lost: write?
  ResumeRescue,   // read only the sectors the image's map marks unreadable?
  NoDescription,  // a compatible .img keeps no description: go on?
  // Failures a front end may word in its own way.
  DriveOpenFailed,   // the drive's device cannot be opened
  ImageOpenFailed,   // the image file cannot be opened
  StubSourceFailed,  // the program the stub is copied from cannot be read
};

struct Message {
  int id = 0;
  std::string text;
  MsgIcon icon = MsgIcon::Stop;
  MsgButtons buttons = MsgButtons::Ok;
  MsgKind kind = MsgKind::Note;
};

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Shows one message; a question's answer, else Ok.
  virtual MsgAnswer Show(const Message& message) = 0;

  MsgAnswer ShowMessage(int id, const std::string& text, MsgIcon icon, MsgButtons buttons,
                        MsgKind kind = MsgKind::Note) {
    return Show(Message{id, text, icon, buttons, kind});
  }

  // How device failures are told, where a front end says more than the
  // drive letter and the bare error code (the Linux one: the device's path
  // and the system's reason). An empty reason keeps the bare code.
  virtual std::string DriveDisplayName(const std::string& drive) { return drive; }
  virtual std::string DeviceErrorReason(uint32_t) { return std::string(); }
  // What the user can do about a drive that could not be opened; empty
  // when there is nothing to say.
  virtual std::string DeviceAccessHint(const std::string&, uint32_t) { return std::string(); }
};

}  // namespace dw
