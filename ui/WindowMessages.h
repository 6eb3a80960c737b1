// SPDX-License-Identifier: MIT
// Every private window message of both programs, in one range from WM_APP
// (WM_USER values belong to the controls' own messages). The portable core
// knows none of them: a job's events reach a window as these.
//
//   WM_APP + 1    WM_READ_JOB_STATUS    a read, resume or compare job's status (wParam: JobStatus)
//   WM_APP + 2    WM_WRITE_JOB_STATUS   a write job's status, its verify's too (wParam: JobStatus)
//   WM_APP + 20   WM_ONLINE_REPLY       an online request has finished (lParam: the COnlineRequest)
#pragma once

#include <windows.h>

#include "JobEvents.h"

namespace dw {

constexpr UINT WM_READ_JOB_STATUS = WM_APP + 1;
constexpr UINT WM_WRITE_JOB_STATUS = WM_APP + 2;
constexpr UINT WM_ONLINE_REPLY = WM_APP + 20;

// The status message that carries a job event of `kind`.
inline UINT JobStatusMessage(JobKind kind) {
  return kind == JobKind::Write || kind == JobKind::Verify ? WM_WRITE_JOB_STATUS : WM_READ_JOB_STATUS;
}

}  // namespace dw
