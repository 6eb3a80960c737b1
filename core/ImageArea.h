// SPDX-License-Identifier: MIT
// A job's image read whole into memory and checked before anything is
// written or compared: the write job and the compare job load it so.
#pragma once

#include <cstdio>
#include <vector>

#include "ImageReader.h"
#include "JobDescription.h"
#include "MediaDetection.h"
#include "MessageSink.h"

namespace dw {

// Results of LoadImageArea.
enum ImageLoadResult {
  IMAGE_LOADED = 0,
  IMAGE_LOAD_FAILED = -1,      // the image cannot be opened or read (message shown)
  IMAGE_LOAD_REFUSED = -2,     // no image, or a damaged one (message shown)
  IMAGE_LOAD_WRONG_SIZE = -3,  // a proper image, not of the medium's size (nothing shown)
};

// Reads the job's image (`opened`, when the starter opened it itself, else
// the job's path) whole into `area` with `reader` and checks it all before
// anything is written: the image must be a regular file; a compressed image
// must decode completely, end its last stream properly and give exactly the
// medium's size; a plain image's sector area (the file less its trailer)
// must be exactly that size. The image is closed again before any message.
// An ImageLoadResult. The refusals of a compare do not say that nothing was
// written to the disk (nothing ever is).
enum class ImageUse { Write, Compare };
int LoadImageArea(const JobDescription& job, const DetectedMedium& medium, CImageReader& reader, FILE* opened,
                  MessageSink& sink, std::vector<unsigned char>* area, ImageUse use = ImageUse::Write);

// LoadImageArea in two steps, so that a compressed image can be decoded
// beside the medium's detection: Decode opens the image (its messages held
// back) and decodes a compressed one whole, up to the largest medium's size
// (on any thread; nothing shown), and Finish, once the medium is known,
// shows what was held back and checks the area against the medium as
// LoadImageArea does (a plain image is read there). A compressed image
// longer than the medium is told damaged when its stream breaks within
// twice the largest medium's size.
class CImageAreaLoad {
 public:
  // `area` takes the sector area (and holds it checked after IMAGE_LOADED).
  CImageAreaLoad(const JobDescription& job, CImageReader& reader, FILE* opened, std::vector<unsigned char>* area)
      : job_(job), reader_(reader), opened_(opened), area_(area) {}
  CImageAreaLoad(const CImageAreaLoad&) = delete;
  CImageAreaLoad& operator=(const CImageAreaLoad&) = delete;

  void Decode();
  // Decode for a thread's start: `self` is the CImageAreaLoad.
  static void DecodeMain(void* self) { static_cast<CImageAreaLoad*>(self)->Decode(); }
  // An ImageLoadResult, with `area` holding the checked sector area.
  int Finish(const DetectedMedium& medium, MessageSink& sink, ImageUse use = ImageUse::Write);

 private:
  // The message of a failed opening (there is at most one; every message
  // has an ID), shown by Finish.
  class HeldMessage : public MessageSink {
   public:
    MsgAnswer Show(const Message& shown) override {
      message = shown;
      return MsgAnswer::Ok;
    }
    Message message;
  };

  static constexpr int kNotDecoded = 1;  // no ImageCheck

  const JobDescription& job_;
  CImageReader& reader_;
  FILE* opened_;
  std::vector<unsigned char>* area_;
  HeldMessage held_;
  int open_ = IMAGE_OPEN_FAILED;
  int checked_ = kNotDecoded;
};

}  // namespace dw
