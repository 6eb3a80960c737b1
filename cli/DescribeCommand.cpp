// SPDX-License-Identifier: MIT
// diskwright IMAGE, the shell's open verb: the image is chosen for writing
// and its description shown on standard output; without a window there is
// nothing more to do.
#include "CancelSignals.h"
#include "Commands.h"
#include "ExitStatus.h"
#include "ImageInput.h"
#include "MessageLines.h"

namespace dw {

int DescribeCommand(const LinuxCommandLine& line, CommandContext& context) {
  SignalHandlers handlers;
  CMessageLines messages(context.errors, line.replace, line.resume);
  CImageInput input;
  ImageFacts facts;
  if (OpenImageToRead(line.imagePath, input, &facts, messages) != 0) return EXIT_REFUSED;
  ShowImageDescription(line.imagePath, facts);
  return EXIT_DONE;
}

}  // namespace dw
