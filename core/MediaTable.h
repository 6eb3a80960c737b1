// SPDX-License-Identifier: MIT
// The three media kinds. Everything about a kind follows from its sectors
// per track; 80 cylinders, 2 heads and 512-byte sectors hold for all three.
#pragma once

#include <cstdint>

namespace dw {

constexpr int kCylinders = 80;
constexpr int kHeads = 2;

enum class Density { DD, HD };

struct MediumKind {
  int sectorsPerTrack;
  Density density;
  const char* kindText;  // "720 kB", "1440 kB", "1680 kB"
  uint32_t bytes;        // size of the sector area
  int kilobytes;
};

// The kind for a sectors-per-track value, or nullptr when it is not a
// supported medium.
const MediumKind* FindMediumKind(int sectorsPerTrack);

// "double density (DD)" or "high density (HD)", as IDS_DENSITY_MISMATCH names them.
const char* DensityText(Density density);

// Where a sector lies on the disk: cylinder and head from 0, sector from 1,
// as messages name it.
struct SectorAddress {
  int cylinder = 0;
  int head = 0;
  int sector = 0;
};
// The address of the sector at `sectorIndex` (from 0, in the order of the
// image: every track of head 0, then head 1, cylinder by cylinder).
SectorAddress AddressOfSector(uint32_t sectorIndex, int sectorsPerTrack);

// All kinds, for tests and tables.
const MediumKind* MediumKinds(int* count);

}  // namespace dw
