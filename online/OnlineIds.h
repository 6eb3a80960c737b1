// SPDX-License-Identifier: MIT
// Resource and control IDs of the three online dialogs (plain defines:
// windres reads this file too).
#pragma once

#define IDD_UPDATE_CHECK 131
#define IDD_FEEDBACK 138
#define IDD_COMMUNICATOR 142

#define IDC_ONLINE_STATUS 1003
#define IDC_ONLINE_LINK 1004
#define IDC_UPDATE_HISTORY 1011
#define IDC_FEEDBACK_EMAIL 1013
#define IDC_FEEDBACK_COMMENT 1014
#define IDC_FEEDBACK_ABOUT 1016
#define IDC_FEEDBACK_PROBLEM 1018
#define IDC_FEEDBACK_USED 1019
#define IDC_FEEDBACK_SUBMIT 1023
#define IDC_COMMUNICATOR_MESSAGE 1026

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
