// SPDX-License-Identifier: MIT
// Differential: diskwright's trailer reader, diskhatch's own and a small
// model of the format's reading rules get the same bytes, as a block and as
// a file; any disagreement aborts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DescriptionTrailer.h"
#include "FuzzSupport.h"
#include "OwnTrailer.h"

namespace {

struct Reading {
  int result = 0;
  std::string description;
  int sectors = 0;
};

[[noreturn]] void Disagree(const char* what, const Reading& got, const Reading& expected) {
  std::fprintf(stderr, "%s: got %d \"%s\" %d, expected %d \"%s\" %d\n", what, got.result, got.description.c_str(),
               got.sectors, expected.result, expected.description.c_str(), expected.sectors);
  std::abort();
}

void Expect(const char* what, const Reading& got, const Reading& expected) {
  if (got.result != expected.result || got.description != expected.description || got.sectors != expected.sectors)
    Disagree(what, got, expected);
}

// ---- the model, from the rules ----------------------------------------------
//
// A number: blanks (space, tab), an optional sign, decimal digits; a
// magnitude above 1,000,000,000 reads as 1,000,000,000.
int ModelNumber(const std::string& text, size_t at) {
  size_t i = at;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min(value * 10 + (text[i] - '0'), 1000000000LL);
  return static_cast<int>(negative ? -value : value);
}

// The current layout: the text ends at the first zero byte; the description
// runs from "[Description " to the next 0x01; the sectors per track follow
// the first "[SectorsPerTrack " after that 0x01 (or anywhere without one).
Reading ModelFields(const std::string& block) {
  Reading r;
  const std::string text = block.substr(0, block.find('\0'));
  size_t from = 0;
  const size_t tag = text.find("[Description ");
  if (tag != std::string::npos) {
    const size_t end = text.find('\x01', tag + 13);
    if (end != std::string::npos) {
      r.description = text.substr(tag + 13, end - (tag + 13));
      from = end + 1;
    }
  }
  const size_t sectors = text.find("[SectorsPerTrack ", from);
  if (sectors != std::string::npos) r.sectors = ModelNumber(text, sectors + 17);
  return r;
}

bool ModelHasTag(const std::string& block) { return block.compare(0, 13, "[FileVersion ") == 0; }

int ModelVersion(const std::string& block) { return ModelNumber(block.substr(0, block.find('\0')), 13); }

// diskwright: versions 1 and 2; above 2 refused; others carry nothing.
Reading ModelDiskwright(const std::string& block) {
  Reading r;
  if (!ModelHasTag(block)) {
    r.result = dw::TRAILER_NONE;
    return r;
  }
  const int version = ModelVersion(block);
  if (version > 2) {
    r.result = dw::TRAILER_NEWER;
    return r;
  }
  if (version == 2) r = ModelFields(block);
  if (version == 1) r.description = block.substr(32, block.find('\0', 32) - 32);
  r.result = r.description.empty() ? dw::TRAILER_EMPTY : dw::TRAILER_OK;
  return r;
}

// diskhatch: the current layout whatever the version number.
Reading ModelDiskhatch(const std::string& block) {
  if (!ModelHasTag(block)) return Reading();
  return ModelFields(block);
}

// ---- the two readers ---------------------------------------------------------

Reading Diskwright(const char* data, int size) {
  dw::fuzz::QuietSink sink;
  Reading r;
  r.result = dw::ParseDescriptionTrailer(data, size, &r.description, &r.sectors, sink);
  return r;
}

Reading Diskhatch(const std::string& block) {
  char own[dw::kTrailerSize];
  std::memcpy(own, block.data(), sizeof own);
  const dw::OwnTrailer trailer = dw::ParseOwnTrailer(own);
  Reading r;
  r.description = trailer.description;
  r.sectors = trailer.sectorsPerTrack;
  return r;
}

void CheckBlock(const std::string& block, size_t size, const Reading& diskwright) {
  const Reading diskhatch = Diskhatch(block);
  if (size == 0) {
    Reading unreadable;
    unreadable.result = dw::TRAILER_UNREADABLE;
    Expect("diskwright on no bytes", diskwright, unreadable);
    Expect("diskhatch on no bytes", diskhatch, Reading());
    return;
  }
  if (ModelHasTag(block) && ModelVersion(block) == 2) {
    Reading asDiskhatch = diskwright;
    asDiskhatch.result = 0;
    Expect("diskhatch against diskwright", diskhatch, asDiskhatch);
  }
  Expect("diskwright against the model", diskwright, ModelDiskwright(block));
  Expect("diskhatch against the model", diskhatch, ModelDiskhatch(block));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);

  // As a block: the first 1024 bytes, zero past the input.
  std::string block(bytes, std::min<size_t>(size, dw::kTrailerSize));
  block.resize(dw::kTrailerSize, '\0');
  CheckBlock(block, size, Diskwright(bytes, static_cast<int>(std::min<size_t>(size, dw::kTrailerSize))));

  // As a file: both take its last 1024 bytes; diskwright reads a shorter
  // file from its start, diskhatch reads nothing of it.
  if (!dw::fuzz::WriteScratch(data, size)) return 0;
  dw::fuzz::QuietSink sink;
  Reading fromFile;
  fromFile.result = dw::ReadDescriptionTrailer(dw::fuzz::ScratchPath(), &fromFile.description, &fromFile.sectors, sink);
  const dw::OwnTrailer own = dw::ReadOwnTrailer(dw::fuzz::ScratchPath());
  Reading ownFromFile;
  ownFromFile.description = own.description;
  ownFromFile.sectors = own.sectorsPerTrack;
  if (size == 0) {
    Reading unreadable;
    unreadable.result = dw::TRAILER_UNREADABLE;
    Expect("diskwright on an empty file", fromFile, unreadable);
    Expect("diskhatch on an empty file", ownFromFile, Reading());
    return 0;
  }
  std::string tail = size >= static_cast<size_t>(dw::kTrailerSize)
                         ? std::string(bytes + size - dw::kTrailerSize, dw::kTrailerSize)
                         : std::string(bytes, size);
  tail.resize(dw::kTrailerSize, '\0');
  Expect("diskwright's file reader against the model", fromFile, ModelDiskwright(tail));
  Expect("diskhatch's file reader against the model", ownFromFile,
         size >= static_cast<size_t>(dw::kTrailerSize) ? ModelDiskhatch(tail) : Reading());
  return 0;
}
