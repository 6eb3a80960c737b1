// SPDX-License-Identifier: MIT
#pragma once
#define IDD_TEST_DIALOG 900
#define IDD_TEST_PAGE 901
