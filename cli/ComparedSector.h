// SPDX-License-Identifier: MIT
// Where the sector that the last comparison of a job names (the first that
// differs, or could not be read) lies on the disk the job detected.
#pragma once

#include "MediaTable.h"
#include "TransferState.h"

namespace dw {

SectorAddress ComparedAddress(const TransferState& state);

}  // namespace dw
