// SPDX-License-Identifier: MIT
#include "ComparedSector.h"

namespace dw {

SectorAddress ComparedAddress(const TransferState& state) {
  int count = 0;
  const MediumKind* kinds = MediumKinds(&count);
  // 18 stands when no row's kindText matches the job's; the count turns the linear sector number
  // into cylinder, head and sector.
  int sectorsPerTrack = 18;
  for (int i = 0; i < count; ++i)
    if (state.KindText() == kinds[i].kindText) sectorsPerTrack = kinds[i].sectorsPerTrack;
  return AddressOfSector(static_cast<uint32_t>(state.comparedSector.load()), sectorsPerTrack);
}

}  // namespace dw
