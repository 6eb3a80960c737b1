// SPDX-License-Identifier: MIT
// Single instance of diskwright and of diskhatch: a start-up mutex
// serialises starts across processes, and a 4-byte named file mapping holds
// the first instance's main window handle so that a second start can bring
// it to the front, hand its argument over and end.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "Sync.h"

namespace dw {

class CInstanceChecker {
 public:
  explicit CInstanceChecker(const char* mutexName);
  virtual ~CInstanceChecker();
  CInstanceChecker(const CInstanceChecker&) = delete;
  CInstanceChecker& operator=(const CInstanceChecker&) = delete;

  // "CInstanceChecker_MMF_" followed by the application name.
  virtual std::string GetMappingName() const;
  // The calling thread's main window, 0 when there is none.
  virtual HWND GetWindowToPublish() const;

  // Takes the start-up mutex, waiting without time limit.
  void LockStartup();
  void UnlockStartup();
  // True when the shared mapping exists (an instance has published itself).
  bool IsOtherInstanceRunning() const;
  // Creates the mapping with this process's main window in it, then lets
  // waiting starts go on. False (lock released too) when it cannot.
  bool PublishInstance();
  // Brings the published window to the front and sends it `text` by
  // WM_COPYDATA (nothing when empty). The other window, or 0.
  HWND ForwardToOtherInstance(const std::string& text);
  // The same with `kind` as the data's dwData; *answer gets the other
  // window's answer (0 when nothing was sent).
  HWND ForwardToOtherInstance(const std::string& text, ULONG_PTR kind, LRESULT* answer);

 private:
  CMutex mutex_;
  std::unique_ptr<CSingleLock> lock_;
};

// The handle of the published mapping, closed when the process ends.
HANDLE PublishedMapping();

}  // namespace dw
