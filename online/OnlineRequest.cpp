// SPDX-License-Identifier: MIT
#include "OnlineRequest.h"

#include "WinApp.h"

namespace dw {

namespace {

unsigned OnlineWorker(void* param) {
  std::unique_ptr<std::shared_ptr<COnlineRequest>> request(static_cast<std::shared_ptr<COnlineRequest>*>(param));
  (*request)->RunAndDeliver();
  return 0;
}

}  // namespace

void COnlineRequest::Close() {
  std::lock_guard<std::mutex> hold(lock_);
  closed_ = true;
}

HttpOutcome COnlineRequest::Outcome() {
  std::lock_guard<std::mutex> hold(lock_);
  return outcome_;
}

std::string COnlineRequest::Reply() {
  std::lock_guard<std::mutex> hold(lock_);
  return reply_;
}

void COnlineRequest::RunAndDeliver() {
  std::string reply;
  HttpOutcome outcome = Run(server_, &reply);
  std::lock_guard<std::mutex> hold(lock_);
  outcome_ = outcome;
  reply_ = std::move(reply);
  if (!closed_) PostMessageA(dialog_, WM_ONLINE_REPLY, 0, reinterpret_cast<LPARAM>(this));
}

HttpOutcome COnlineGet::Run(const ServerAddress& server, std::string* reply) {
  return HttpGet(server, path_, reply);
}

bool StartOnlineRequest(const std::shared_ptr<COnlineRequest>& request) {
  auto* param = new std::shared_ptr<COnlineRequest>(request);
  if (AfxBeginThread(OnlineWorker, param)) return true;
  delete param;
  return false;
}

}  // namespace dw
