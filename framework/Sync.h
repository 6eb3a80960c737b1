// SPDX-License-Identifier: MIT
// A kernel mutex (named or not) and a lock on it, released when the lock goes.
#pragma once

#include <windows.h>

namespace dw {

class CMutex {
 public:
  explicit CMutex(BOOL initiallyOwn = FALSE, const char* name = nullptr)
      : handle_(CreateMutexA(nullptr, initiallyOwn, name)) {}
  ~CMutex() {
    if (handle_) CloseHandle(handle_);
  }
  CMutex(const CMutex&) = delete;
  CMutex& operator=(const CMutex&) = delete;
  HANDLE Handle() const { return handle_; }

 private:
  HANDLE handle_;
};

class CSingleLock {
 public:
  explicit CSingleLock(CMutex* mutex, BOOL initialLock = FALSE) : mutex_(mutex) {
    if (initialLock) Lock();
  }
  ~CSingleLock() { Unlock(); }
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;

  // Waits for the mutex (a mutex abandoned by an ended owner counts as taken).
  BOOL Lock(DWORD timeout = INFINITE) {
    if (locked_ || !mutex_ || !mutex_->Handle()) return locked_;
    DWORD r = WaitForSingleObject(mutex_->Handle(), timeout);
    locked_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    return locked_;
  }
  BOOL Unlock() {
    if (!locked_) return TRUE;
    locked_ = false;
    return ReleaseMutex(mutex_->Handle());
  }
  BOOL IsLocked() const { return locked_; }

 private:
  CMutex* mutex_;
  BOOL locked_ = FALSE;
};

}  // namespace dw
