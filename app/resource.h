// SPDX-License-Identifier: MIT
// Resource IDs of diskwright, as its resource script uses them.
#pragma once

#include "ProgressIds.h"
#include "DiskwrightIds.h"

#define IDR_MAINFRAME 128
#define IDI_IMG_FILE 134
#define IDI_IMZ_FILE 135
#define IDB_READ_FLOPPY 143
#define IDB_WRITE_FLOPPY 144
#define IDW_DONE 149
