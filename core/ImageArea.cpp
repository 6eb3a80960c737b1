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
  CImageAreaLoad load(job, reader, opened, area);
  load.Decode();
  return load.Finish(medium, sink, use);
}

void CImageAreaLoad::Decode() {
  open_ = reader_.Open(job_.imagePath, job_.compressed, held_, opened_);
  if (open_ == IMAGE_OPENED && job_.compressed) checked_ = DecodeImage(reader_.File(), kMaxSectorArea, area_);
}

int CImageAreaLoad::Finish(const DetectedMedium& medium, MessageSink& sink, ImageUse use) {
  if (held_.message.id != 0) sink.Show(held_.message);
  // A compare writes nothing: its refusals do not say so.
  const bool write = use == ImageUse::Write;
  const int notAnImage = write ? IDS_NOT_AN_IMAGE_FILE : IDS_NOT_AN_IMAGE_FILE_ONLY;
  const int damaged = write ? IDS_IMAGE_DAMAGED : IDS_IMAGE_DAMAGED_ONLY;
  if (open_ == IMAGE_NOT_REGULAR) {
    ShowStop(sink, notAnImage, FormatMessageId(notAnImage, {job_.imagePath}));
    return IMAGE_LOAD_REFUSED;
  }
  if (open_ == IMAGE_NO_STREAM) return IMAGE_LOAD_REFUSED;
  if (open_ != IMAGE_OPENED) return IMAGE_LOAD_FAILED;
  const uint64_t bytes = static_cast<uint64_t>(medium.totalSize);
  std::vector<unsigned char>* area = area_;
  int checked = checked_;
  if (checked == kNotDecoded) checked = reader_.ReadSectorArea(bytes, area);
  // Decoded for the largest medium, it may end properly at another size.
  if (checked == IMAGE_OK && area->size() != bytes) checked = IMAGE_WRONG_SIZE;
  reader_.Close();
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
