// SPDX-License-Identifier: MIT
// diskhatch's texts from DiskhatchMessages.def, for every program but the
// shipped diskhatch (which reads its string table: DiskhatchResourceTexts.cpp).
#include "DiskhatchMessages.h"

namespace dw {

namespace {

struct HatchText {
  int id;
  const char* text;
};

const HatchText kTexts[] = {
#define HATCH_MESSAGE(name, id, text, dwId) {id, text},
#include "DiskhatchMessages.def"
#undef HATCH_MESSAGE
};

}  // namespace

std::string HatchMessageText(int id) {
  for (const HatchText& t : kTexts)
    if (t.id == id) return t.text;
  return std::string();
}

}  // namespace dw
