// SPDX-License-Identifier: MIT
#include "InstanceChecker.h"

#include <cstdint>

#include "WinApp.h"

namespace dw {

namespace {

// Lets a second start of a program find the first and hand its text over. The first instance
// publishes its main window handle, four bytes, in a named file mapping whose existence is the
// sign that it runs. LockStartup belongs before PublishInstance, because the check and the
// creation there are separate steps that two starts could interleave. ForwardToOtherInstance reads
// the handle, brings that window forward and sends the text.
constexpr DWORD kMappingSize = 4;

// Holds the mapping of the first instance for the life of the process.
class MappingHolder {
 public:
  ~MappingHolder() { Reset(nullptr); }
  void Reset(HANDLE mapping) {
    // The name vanishes with the last open handle, so closing it unpublishes the instance.
    if (handle_) CloseHandle(handle_);
    handle_ = mapping;
  }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// At file scope, so the mapping outlives the CInstanceChecker that published it.
MappingHolder g_mapping;

}  // namespace

HANDLE PublishedMapping() { return g_mapping.Get(); }

CInstanceChecker::CInstanceChecker(const char* mutexName) : mutex_(FALSE, mutexName) {}

CInstanceChecker::~CInstanceChecker() { UnlockStartup(); }

std::string CInstanceChecker::GetMappingName() const {
  CWinApp* app = AfxGetApp();
  // Both instances must arrive at the same name, or they do not find each other.
  return "CInstanceChecker_MMF_" + (app ? app->AppName() : LoadResString(AFX_IDS_APP_TITLE));
}

HWND CInstanceChecker::GetWindowToPublish() const {
  // The main window must exist before PublishInstance; otherwise zero is stored and other starts
  // get no window.
  CWinApp* app = AfxGetApp();
  return app ? app->MainWindow() : nullptr;
}

void CInstanceChecker::LockStartup() {
  lock_.reset(new CSingleLock(&mutex_, TRUE));
}

void CInstanceChecker::UnlockStartup() {
  // Without a lock this does nothing, so the destructor may call it after PublishInstance has
  // already unlocked.
  if (!lock_) return;
  lock_->Unlock();
  lock_.reset();
}

bool CInstanceChecker::IsOtherInstanceRunning() const {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, GetMappingName().c_str());
  if (!mapping) return false;
  // Closed at once, since a handle kept here would hold the mapping open after the first instance
  // ends.
  CloseHandle(mapping);
  return true;
}

bool CInstanceChecker::PublishInstance() {
  if (IsOtherInstanceRunning()) {
    UnlockStartup();
    return false;
  }
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kMappingSize,
                                      GetMappingName().c_str());
  g_mapping.Reset(mapping);
  if (!mapping) {
    UnlockStartup();
    return false;
  }
  void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, kMappingSize);
  if (!view) {
    // Unpublished: later starts must not find a mapping without a window in it.
    g_mapping.Reset(nullptr);
    UnlockStartup();
    return false;
  }
  *static_cast<uint32_t*>(view) = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetWindowToPublish()));
  UnmapViewOfFile(view);
  // Unlocked only now, so a start waiting for the lock finds the handle already written.
  UnlockStartup();
  return true;
}

HWND CInstanceChecker::ForwardToOtherInstance(const std::string& text) {
  LRESULT answer = 0;
  return ForwardToOtherInstance(text, 0, &answer);
}

HWND CInstanceChecker::ForwardToOtherInstance(const std::string& text, ULONG_PTR kind, LRESULT* answer) {
  *answer = 0;
  HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, GetMappingName().c_str());
  if (!mapping) return nullptr;
  void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, kMappingSize);
  if (!view) {
    CloseHandle(mapping);
    UnlockStartup();
    return nullptr;
  }
  // Window handles have 32 significant bits, so 32-bit and 64-bit builds can share this value.
  HWND other = reinterpret_cast<HWND>(static_cast<uintptr_t>(*static_cast<uint32_t*>(view)));
  if (other) {
    // If a dialog is open over the main window, the dialog is what must come to the front.
    HWND popup = GetLastActivePopup(other);
    if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
    SetForegroundWindow(popup);
    if (!text.empty()) {
      COPYDATASTRUCT data;
      data.dwData = kind;
      // The terminator is counted: "abc" is sent as 4 bytes.
      data.cbData = static_cast<DWORD>(text.size() + 1);
      data.lpData = const_cast<char*>(text.c_str());
      *answer = SendMessageA(other, WM_COPYDATA, 1, reinterpret_cast<LPARAM>(&data));
    }
  }
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  return other;
}

}  // namespace dw
