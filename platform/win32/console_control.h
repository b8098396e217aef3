// Ctrl-C, Ctrl-Break and the console's close on Windows, the counterparts of SIGINT,
// SIGTERM and SIGHUP: the handler only records them and sets an event that ends a
// wait, to be acted on at the next platform call. A crash gives the console back first.
#pragma once

#include <windows.h>

namespace vanto {

struct PendingControl {
  int terminate = 0;  // the matching signal's number (SIGINT 2, SIGTERM 15), 0 when none came
  bool hangup = false;  // the console was closed, or the user logs off
};

// Installs the handlers for its lifetime (one at a time).
class ControlWatch {
 public:
  ControlWatch();
  ~ControlWatch();
  ControlWatch(const ControlWatch&) = delete;
  ControlWatch& operator=(const ControlWatch&) = delete;

  // Set when a request has come, until Take.
  HANDLE WakeEvent() const;
  // The requests that came since the last Take.
  PendingControl Take();
  // A crash puts this screen buffer back as the active one and the input's modes back.
  void SetCrashRestore(HANDLE screen_buffer, HANDLE input, DWORD input_mode);
  // A crash also calls hook(context) first.
  void SetCrashHook(void (*hook)(void*), void* context);

 private:
  bool owner_ = false;
};

}  // namespace vanto
