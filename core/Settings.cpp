// SPDX-License-Identifier: MIT
#include "Settings.h"

namespace dw {

Settings g_settings;

}  // namespace dw
