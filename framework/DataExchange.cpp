// SPDX-License-Identifier: MIT
// The checked exchanges of a dialog's fields (Dialog.h), in a file of their
// own: diskhatch, whose size is bounded, links the dialog without them.
#include "Dialog.h"

namespace dw {

bool DDX_Text(CDataExchange* dx, int id, int& value, int min, int max) {
  if (!dx->saveAndValidate) {
    DDX_Text(dx, id, value);
    return true;
  }
  char text[16] = {};
  const int length = GetDlgItemTextA(dx->dialog, id, text, sizeof text);
  if (length < 1 || length > 9) return false;
  long typed = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    typed = typed * 10 + (text[i] - '0');
  }
  if (typed < min || typed > max) return false;
  value = static_cast<int>(typed);
  return true;
}

void DDX_Fail(CDataExchange* dx, int id) {
  dx->failed = true;
  HWND control = GetDlgItem(dx->dialog, id);
  SetFocus(control);
  SendMessageA(control, EM_SETSEL, 0, -1);
}

}  // namespace dw
