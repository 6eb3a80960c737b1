// SPDX-License-Identifier: MIT
#include "CancelSignals.h"

#include <pthread.h>

namespace dw {

namespace {

// Set by the handler, the one thing a signal handler may write.
volatile sig_atomic_t g_cancelSignal = 0;

void OnCancelSignal(int signal) { g_cancelSignal = signal; }

constexpr int kCancelSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

}  // namespace

int CancelSignal() { return g_cancelSignal; }

SignalHandlers::SignalHandlers() {
  static_assert(sizeof kCancelSignals / sizeof kCancelSignals[0] == kCancelCount, "one slot per cancel signal");
  static_assert(sizeof kIgnoredSignals / sizeof kIgnoredSignals[0] == kIgnoredCount, "one slot per ignored signal");
  // Cleared before the handlers go in: a signal noted in an earlier run does not cancel this one,
  // and one that arrives during the loop below is kept.
  g_cancelSignal = 0;
  struct sigaction action = {};
  // sa_flags stays 0, without SA_RESTART, so a blocking call that the signal interrupts can fail
  // with EINTR instead of resuming.
  action.sa_handler = OnCancelSignal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kCancelCount; ++i) {
    // A null new action only reads the old one, which decides whether the handler goes in;
    // previous_ is filled either way, as the destructor restores every slot.
    sigaction(kCancelSignals[i], nullptr, &previous_[i]);
    if (previous_[i].sa_handler != SIG_IGN) sigaction(kCancelSignals[i], &action, nullptr);
  }
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int i = 0; i < kIgnoredCount; ++i) sigaction(kIgnoredSignals[i], &ignore, &previousIgnored_[i]);
}

SignalHandlers::~SignalHandlers() {
  for (int i = 0; i < kCancelCount; ++i) sigaction(kCancelSignals[i], &previous_[i], nullptr);
  for (int i = 0; i < kIgnoredCount; ++i) sigaction(kIgnoredSignals[i], &previousIgnored_[i], nullptr);
}

CancelSignalsBlocked::CancelSignalsBlocked() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kCancelSignals) sigaddset(&set, signal);
  // The mask belongs to the calling thread and is inherited by threads it creates, so construct
  // and destroy this on the same thread.
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

// SIG_SETMASK puts the whole old mask back, so a signal that was blocked before stays blocked.
CancelSignalsBlocked::~CancelSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace dw
