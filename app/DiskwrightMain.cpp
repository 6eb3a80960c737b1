// Entry of diskwright.exe. Until the main window exists this start-up runs
// one job from the command line ("/r <image>" or "/w <image>", "/b" for drive
// B:) with the progress window, and ends with 0, or -1 when no job is named.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>

#include "ContainersNames.h"
