// SPDX-License-Identifier: MIT
#include "ImageArea.h"

#include "Messages.h"

namespace dw {

namespace {

void ShowStop(MessageSink& sink, int id, const std::string& text) {
  sink.ShowMessage(id, text, MsgIcon::Stop, MsgButtons::Ok);
}

}  // namespace

int LoadImageArea(const JobDescription& job, const DetectedMedium& medium, CImageReader& reader, FILE* opened,
                  MessageSink& sink, std::vector<unsigned char>* area, ImageUse use) {
  // A compare writes nothing: its refusals do not say so.
  const bool write = use == ImageUse::Write;
  const int notAnImage = write ? IDS_NOT_AN_IMAGE_FILE : IDS_NOT_AN_IMAGE_FILE_ONLY;
  const int damaged = write ? IDS_IMAGE_DAMAGED : IDS_IMAGE_DAMAGED_ONLY;
  const int result = reader.Open(job.imagePath, job.compressed, sink, opened);
  if (result == IMAGE_NOT_REGULAR) {
    ShowStop(sink, notAnImage, FormatMessageId(notAnImage, {job.imagePath}));
    return IMAGE_LOAD_REFUSED;
  }
  if (result == IMAGE_NO_STREAM) return IMAGE_LOAD_REFUSED;
  if (result != IMAGE_OPENED) return IMAGE_LOAD_FAILED;
  const int checked = reader.ReadSectorArea(static_cast<uint64_t>(medium.totalSize), area);
  reader.Close();
  if (checked == IMAGE_OK) return IMAGE_LOADED;
  area->clear();
  area->shrink_to_fit();
  if (checked == IMAGE_WRONG_SIZE) return IMAGE_LOAD_WRONG_SIZE;
  if (checked == IMAGE_DAMAGED) {
    ShowStop(sink, damaged, MessageText(damaged));
    return IMAGE_LOAD_REFUSED;
  }
  ShowStop(sink, IDS_READ_IMAGE_FAILED, MessageText(IDS_READ_IMAGE_FAILED));
  return IMAGE_LOAD_FAILED;
}

}  // namespace dw
