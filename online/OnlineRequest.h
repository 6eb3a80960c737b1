// SPDX-License-Identifier: MIT
// One request of an online dialog, carried by a worker thread of its own.
//
// The dialog and the worker share the request object (shared ownership), so
// the closed flag and everything the worker reads stay valid for the
// worker's whole life, also after the dialog has closed. The worker never
// touches a window: it stores its outcome and posts WM_ONLINE_REPLY to the
// dialog while the dialog is open (the flag is tested and the message posted
// under one lock, and the dialog sets the flag under it when its window is
// destroyed). The message names the request, so a dialog takes only the
// reply of its own request.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>

#include "HttpAccess.h"
#include "WindowMessages.h"

namespace dw {

class COnlineRequest {
 public:
  COnlineRequest(HWND dialog, ServerAddress server) : dialog_(dialog), server_(std::move(server)) {}
  virtual ~COnlineRequest() = default;
  COnlineRequest(const COnlineRequest&) = delete;
  COnlineRequest& operator=(const COnlineRequest&) = delete;

  // Window thread, when the dialog's window is destroyed.
  void Close();
  // True when `lParam` of a WM_ONLINE_REPLY names this request.
  bool IsReply(LPARAM lParam) const { return lParam == reinterpret_cast<LPARAM>(this); }

  // The outcome and, for a GET, the reply body; for the dialog once its
  // WM_ONLINE_REPLY has arrived.
  HttpOutcome Outcome();
  std::string Reply();

  // Worker thread: makes the request, stores the outcome and tells the
  // dialog unless it has closed.
  void RunAndDeliver();

 protected:
  // The request itself, on the worker thread.
  virtual HttpOutcome Run(const ServerAddress& server, std::string* reply) = 0;

 private:
  std::mutex lock_;
  HWND dialog_;
  const ServerAddress server_;
  bool closed_ = false;
  HttpOutcome outcome_ = HttpOutcome::SendFailed;
  std::string reply_;
};

// A GET of `path`.
class COnlineGet : public COnlineRequest {
 public:
  COnlineGet(HWND dialog, ServerAddress server, const char* path)
      : COnlineRequest(dialog, std::move(server)), path_(path) {}

 protected:
  HttpOutcome Run(const ServerAddress& server, std::string* reply) override;

 private:
  const char* const path_;
};

// Starts a worker thread for `request`. False when no thread could be
// started: then nothing will be delivered.
bool StartOnlineRequest(const std::shared_ptr<COnlineRequest>& request);

}  // namespace dw
