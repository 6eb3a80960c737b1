// SPDX-License-Identifier: MIT
#include "MediaTable.h"

#include "FloppyDevice.h"

namespace dw {

namespace {

// Builds the table of media kinds, each byte size computed from its sectors per track, and serves
// it by lookup or whole; the same geometry constants turn a sector index into a disk address.
constexpr uint32_t AreaBytes(int sectorsPerTrack) {
  return static_cast<uint32_t>(sectorsPerTrack) * kCylinders * kHeads * kSectorSize;
}

const MediumKind kKinds[] = {
    {9, Density::DD, "720 kB", AreaBytes(9), 720},
    {18, Density::HD, "1440 kB", AreaBytes(18), 1440},
    {21, Density::HD, "1680 kB", AreaBytes(21), 1680},
};

static_assert(AreaBytes(9) == 737280 && AreaBytes(18) == 1474560 && AreaBytes(21) == 1720320,
              "sector areas of the three kinds");

}  // namespace

const MediumKind* FindMediumKind(int sectorsPerTrack) {
  for (const MediumKind& kind : kKinds)
    if (kind.sectorsPerTrack == sectorsPerTrack) return &kind;
  return nullptr;
}

const char* DensityText(Density density) {
  return density == Density::DD ? "double density (DD)" : "high density (HD)";
}

// sectorsPerTrack must not be 0, since it divides. With 18, index 55 gives cylinder 55 / 36 = 1,
// head 55 / 18 % 2 = 1 and sector 55 % 18 + 1 = 2.
SectorAddress AddressOfSector(uint32_t sectorIndex, int sectorsPerTrack) {
  SectorAddress address;
  const uint32_t perTrack = static_cast<uint32_t>(sectorsPerTrack);
  address.cylinder = static_cast<int>(sectorIndex / (perTrack * kHeads));
  address.head = static_cast<int>(sectorIndex / perTrack % kHeads);
  address.sector = static_cast<int>(sectorIndex % perTrack + 1);
  return address;
}

const MediumKind* MediumKinds(int* count) {
  *count = static_cast<int>(sizeof kKinds / sizeof kKinds[0]);
  return kKinds;
}

}  // namespace dw
