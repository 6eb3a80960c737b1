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

// LoadImageArea's two verdicts, for a load done in other steps: what
// CImageReader::Open gave (an ImageOpenResult; IMAGE_LOADED when the image
// is open, else the ImageLoadResult, after the message of a file that is not
// an image), and what reading the sector area gave (an ImageCheck; the
// ImageLoadResult, after the message of a damaged or unreadable image, with
// `area` emptied unless IMAGE_LOADED).
int TellImageOpened(int opened, const JobDescription& job, MessageSink& sink, ImageUse use);
int TellImageChecked(int checked, MessageSink& sink, std::vector<unsigned char>* area, ImageUse use);

}  // namespace dw
