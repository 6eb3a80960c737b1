// SPDX-License-Identifier: MIT
#include "ImageArea.h"

#include "Messages.h"

namespace dw {

namespace {

// Loads a job's image in two steps, open and read, and turns the reader's result of each into an
// ImageLoadResult. The verdict functions also choose the message, worded by `use`, and show it
// unless the reader already did. A load that stops at the first step leaves `area` untouched; one
// that fails at the second empties it.
void ShowStop(MessageSink& sink, int id, const std::string& text) {
  sink.ShowMessage(id, text, MsgIcon::Stop, MsgButtons::Ok);
}

}  // namespace

int LoadImageArea(const JobDescription& job, const DetectedMedium& medium, CImageReader& reader, FILE* opened,
                  MessageSink& sink, std::vector<unsigned char>* area, ImageUse use) {
  const int loaded = TellImageOpened(reader.Open(job.imagePath, job.compressed, sink, opened), job, sink, use);
  if (loaded != IMAGE_LOADED) return loaded;
  const int checked = reader.ReadSectorArea(static_cast<uint64_t>(medium.totalSize), area);
  reader.Close();
  return TellImageChecked(checked, sink, area, use);
}

int TellImageOpened(int opened, const JobDescription& job, MessageSink& sink, ImageUse use) {
  // A compare writes nothing: its refusals do not say so.
  const int notAnImage = use == ImageUse::Write ? IDS_NOT_AN_IMAGE_FILE : IDS_NOT_AN_IMAGE_FILE_ONLY;
  if (opened == IMAGE_NOT_REGULAR) {
    ShowStop(sink, notAnImage, FormatMessageId(notAnImage, {job.imagePath}));
    return IMAGE_LOAD_REFUSED;
  }
  // The reader has shown its own message for this result and for a failed open, so a second one
  // here would repeat it.
  if (opened == IMAGE_NO_STREAM) return IMAGE_LOAD_REFUSED;
  if (opened != IMAGE_OPENED) return IMAGE_LOAD_FAILED;
  return IMAGE_LOADED;
}

int TellImageChecked(int checked, MessageSink& sink, std::vector<unsigned char>* area, ImageUse use) {
  if (checked == IMAGE_OK) return IMAGE_LOADED;
  // A failed read may leave part of the image behind; emptying `area` keeps a caller from using
  // it.
  area->clear();
  area->shrink_to_fit();
  if (checked == IMAGE_WRONG_SIZE) return IMAGE_LOAD_WRONG_SIZE;
  const int damaged = use == ImageUse::Write ? IDS_IMAGE_DAMAGED : IDS_IMAGE_DAMAGED_ONLY;
  if (checked == IMAGE_DAMAGED) {
    ShowStop(sink, damaged, MessageText(damaged));
    return IMAGE_LOAD_REFUSED;
  }
  ShowStop(sink, IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED));
  return IMAGE_LOAD_FAILED;
}

}  // namespace dw
