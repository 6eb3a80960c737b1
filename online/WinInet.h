// SPDX-License-Identifier: MIT
// WinINet, bound at first use: the library is loaded with LoadLibrary and
// its connection test looked up by name, so diskwright starts and works on
// a system without it; only the online dialogs need it.
#pragma once

#include <windows.h>
#include <wininet.h>

namespace dw {

struct WinInetApi {
  decltype(&::InternetGetConnectedState) InternetGetConnectedState = nullptr;
};

// Loads "WININET.DLL" on the first call and keeps it for the life of the
// process; the same table afterwards. A function the library lacks stays
// null; without the library every one is null.
const WinInetApi& BindWinInet();

}  // namespace dw
