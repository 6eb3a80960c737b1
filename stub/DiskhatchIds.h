// SPDX-License-Identifier: MIT
// Resource IDs of diskhatch (plain defines: windres reads this file too).
#pragma once

#define IDR_MAINFRAME 128

// The "Create Floppy" window.
#define IDD_CREATE_FLOPPY 102
#define IDC_CREATE_FLOPPY 1000
#define IDC_DESCRIPTION 1004

// The progress window.
#define IDD_HATCH_PROGRESS 129
#define IDC_HATCH_PROGRESS_BAR 1001
#define IDC_HATCH_AMOUNT 1002
#define IDC_HATCH_STATUS 1003
