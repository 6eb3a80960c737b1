// SPDX-License-Identifier: MIT
// IDs of the progress window's template, shared by both programs' resource
// scripts and the code (plain defines: windres reads this file too).
#pragma once

#define IDD_PROGRESS 130
#define IDC_PROGRESS_BAR 1003
#define IDC_PROGRESS_STATUS 1005
#define IDC_PROGRESS_AMOUNT 1006
