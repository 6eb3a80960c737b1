// SPDX-License-Identifier: MIT
#include "RescueMap.h"
#include "Sha256.h"

namespace dw {

std::string SectorAreaIdentity(const unsigned char* bytes, size_t count) { return Sha256Hex(bytes, count); }

}  // namespace dw
