// SPDX-License-Identifier: MIT
// The thread priority, in a file of its own: only programs that compress
// link it (diskhatch, which only reads images, imports nothing for it).
#include <windows.h>

#include "Platform.h"

namespace dw {

void LowerThreadPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

}  // namespace dw
