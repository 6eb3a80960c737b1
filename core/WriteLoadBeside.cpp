// SPDX-License-Identifier: MIT
// The write job's medium detection and image load side by side: a compressed
// image is opened and decoded whole on a thread of its own while the
// detection reads the disk's first track, so the first sector is written as
// soon as the medium is known. What the opening has to say waits until the
// detection is done (and is never shown when the disk is refused), and the
// image is checked whole against the medium before anything is written, as
// LoadImageArea does. diskhatch loads in turn (WriteLoadInTurn.cpp).
#include <thread>

#include "ImageArea.h"
#include "Jobs.h"

namespace dw {

namespace {

// The message of the image's opening (it shows at most one), held back.
class HeldMessage : public MessageSink {
 public:
  MsgAnswer Show(const Message& message) override {
    held_ = message;
    holds_ = true;
    return MsgAnswer::Ok;
  }
  void ShowOn(MessageSink& sink) const {
    if (holds_) sink.Show(held_);
  }

 private:
  Message held_;
  bool holds_ = false;
};

// What runs beside the detection: the image opened and, when compressed,
// decoded for the largest medium (the medium is not known yet).
struct ImageDecode {
  ImageDecode(const JobDescription& job, CImageReader& reader, FILE* file) : job(job), reader(reader), file(file) {}
  void Run() {
    opened = reader.Open(job.imagePath, job.compressed, held, file);
    if (opened == IMAGE_OPENED && job.compressed) checked = reader.ReadAnySectorArea(&area);
  }

  const JobDescription& job;
  CImageReader& reader;
  FILE* file;
  HeldMessage held;
  int opened = IMAGE_OPEN_FAILED;
  int checked = IMAGE_UNREADABLE;
  std::vector<unsigned char> area;
};

}  // namespace

int CWriteFloppyJob::DetectAndLoad() {
  ImageDecode decode(job_, open_.image, environment_.OpenImageInput());
  std::thread beside([&decode] { decode.Run(); });
  const int detected = DetectDisk();
  beside.join();
  if (detected != 0) return IMAGE_LOAD_REFUSED;
  decode.held.ShowOn(events_);
  const int loaded = TellImageOpened(decode.opened, job_, events_, ImageUse::Write);
  if (loaded != IMAGE_LOADED) return loaded;
  const uint64_t bytes = static_cast<uint64_t>(medium_.totalSize);
  int checked = decode.checked;
  if (job_.compressed) {
    area_.swap(decode.area);
    // Decoded for the largest medium, it may end properly at another size.
    if (checked == IMAGE_OK && area_.size() != bytes) checked = IMAGE_WRONG_SIZE;
  } else {
    checked = open_.image.ReadSectorArea(bytes, &area_);
  }
  open_.image.Close();
  return TellImageChecked(checked, events_, &area_, ImageUse::Write);
}

}  // namespace dw
