// SPDX-License-Identifier: MIT
// Resource and control IDs of diskwright's main window, its menu, the
// Commandline Help box, the About box, the settings page and the Open Image
// File panels (plain defines: windres reads this file too).
#pragma once

#define IDD_ABOUTBOX 100
#define IDD_DISKWRIGHT_DIALOG 102
#define IDD_COMMANDLINE_HELP 145
#define IDD_SETTINGS_GENERAL 147
#define IDD_IMAGE_PANEL_PLACES 152
#define IDD_IMAGE_PANEL 153

#define IDC_READ_PATH 1000
#define IDC_BROWSE_READ 1001
#define IDC_START_READ 1004
#define IDC_WRITE_PATH 1005
#define IDC_BROWSE_WRITE 1006
#define IDC_START_WRITE 1007
#define IDC_ABOUT_NAME 1008
#define IDC_ABOUT_DATE 1009
#define IDC_ABOUT_EMAIL 1010
#define IDC_ABOUT_WEB 1011
#define IDC_WRITE_DESCRIPTION 1027
#define IDC_READ_DESCRIPTION 1028
#define IDC_USE_B_DRIVE 1029
#define IDC_REGISTER_IMG 1030
#define IDC_EMERGENCY 1031
#define IDC_SUPPRESS 1032
#define IDC_SOUND 1033
#define IDC_COMPATIBLE 1034
#define IDC_REGISTER_IMZ 1035
#define IDC_WINDOW_FX 1036
#define IDC_VERIFY 1037
#define IDC_RETRIES 1038
#define IDC_RETRIES_SPIN 1039
#define IDC_PANEL_DESCRIPTION 1043
#define IDC_PANEL_LABEL 1044

#define ID_CHECK_UPDATES 32771
#define ID_FEEDBACK 32772
#define ID_COMMUNICATOR 32773
#define ID_SETTINGS 32774
#define ID_COMMANDLINE_HELP 32775
#define ID_APP_ABOUT 57664
#define ID_APP_EXIT 57665

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
