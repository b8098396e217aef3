/*
 * Turns console control events into requests the program takes up later, and restores the console
 * on a crash. OnControl stores the request in control_state, then sets the wake event; Take resets
 * the event and hands the request over. OnCrash works from the same shared state, with what
 * SetCrashRestore and SetCrashHook left there.
 */
#include "platform/win32/console_control.h"

#include <atomic>

namespace vanto {
namespace {

constexpr int kSigint = 2;
constexpr int kSigterm = 15;

// The handlers run on threads of their own and know no context: this is theirs.
struct ControlState {
  std::atomic<bool> installed{false};
  std::atomic<int> terminate{0};
  std::atomic<bool> hangup{false};
  HANDLE wake = nullptr;
  std::atomic<HANDLE> screen_buffer{nullptr};
  std::atomic<HANDLE> input{nullptr};
  std::atomic<DWORD> input_mode{0};
  std::atomic<void (*)(void*)> hook{nullptr};
  std::atomic<void*> hook_context{nullptr};
};
ControlState control_state;

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      control_state.terminate = kSigint;
      break;
    case CTRL_BREAK_EVENT:
      control_state.terminate = kSigterm;
      break;
    default:  // the console closes, the user logs off, the system shuts down
      control_state.hangup = true;
      SetEvent(control_state.wake);
      // Windows ends the process once this returns: the program ends it first.
      Sleep(INFINITE);
      return TRUE;
  }
  SetEvent(control_state.wake);
  return TRUE;
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  if (auto hook = control_state.hook.load()) hook(control_state.hook_context.load());
  if (HANDLE buffer = control_state.screen_buffer.load()) SetConsoleActiveScreenBuffer(buffer);
  if (HANDLE input = control_state.input.load()) SetConsoleMode(input, control_state.input_mode.load());
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

ControlWatch::ControlWatch() {
  // A second watch made while one lives stays without ownership: its Take returns nothing pending
  // and its destructor leaves the handlers alone.
  if (control_state.installed.exchange(true)) return;
  owner_ = true;
  // Manual reset, so it stays set through repeated waits until Take. It is kept for the next
  // watch.
  if (control_state.wake == nullptr) control_state.wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  control_state.terminate = 0;
  control_state.hangup = false;
  SetConsoleCtrlHandler(OnControl, TRUE);
  SetUnhandledExceptionFilter(OnCrash);
}

ControlWatch::~ControlWatch() {
  if (!owner_) return;
  SetConsoleCtrlHandler(OnControl, FALSE);
  SetUnhandledExceptionFilter(nullptr);
  SetCrashRestore(nullptr, nullptr, 0);
  SetCrashHook(nullptr, nullptr);
  control_state.installed = false;
}

HANDLE ControlWatch::WakeEvent() const { return control_state.wake; }

PendingControl ControlWatch::Take() {
  PendingControl pending;
  if (!owner_) return pending;
  // Reset before the exchanges: a request that lands in between costs one needless wake. The other
  // way round, its event could be cleared while the request still stood, and a wait would sleep
  // through it.
  ResetEvent(control_state.wake);
  pending.terminate = control_state.terminate.exchange(0);
  pending.hangup = control_state.hangup.exchange(false);
  return pending;
}

void ControlWatch::SetCrashRestore(HANDLE screen_buffer, HANDLE input, DWORD input_mode) {
  control_state.screen_buffer = screen_buffer;
  control_state.input = input;
  control_state.input_mode = input_mode;
}

void ControlWatch::SetCrashHook(void (*hook)(void*), void* context) {
  control_state.hook_context = context;
  control_state.hook = hook;
}

}  // namespace vanto
