// SPDX-License-Identifier: MIT
// diskhatch's texts as the shipped program carries them: once, in its string
// table (made from DiskhatchMessages.def), not a second time as data.
#include "DiskhatchMessages.h"
#include "WinApp.h"

namespace dw {

std::string HatchMessageText(int id) { return LoadResString(static_cast<UINT>(id)); }

}  // namespace dw
