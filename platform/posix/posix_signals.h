// The host's signals as the platform sees them: termination requests, hang-up and
// window changes are only recorded by the handlers (and wake a poll through a pipe),
// to be acted on at the next platform call; fatal signals restore the terminal first.
#pragma once

#include <termios.h>

#include <string_view>

namespace vanto {

struct PendingSignals {
  int terminate = 0;  // SIGTERM or SIGINT, 0 when none came
  bool hangup = false;
  bool window_changed = false;
};

// Installs the handlers for its lifetime (one at a time) and ignores SIGPIPE.
class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Becomes readable when a signal has come, until ClearWake.
  int WakeDescriptor() const;
  void ClearWake();
  // The signals that came since the last Take; no system call.
  PendingSignals Take();
  // A crash (SIGSEGV, SIGABRT, ...) puts the terminal on fd back into these modes and
  // writes reset (the terminal's own sequences to leave full-screen mode) to fd 1.
  void SetFatalRestore(int fd, const termios& modes);
  void SetFatalReset(std::string_view reset);
  // A crash also calls hook(context) first; the hook must be async-signal-safe.
  void SetFatalHook(void (*hook)(void*), void* context);

 private:
  bool owner_ = false;  // false for a watch made while another one was installed
};

}  // namespace vanto
