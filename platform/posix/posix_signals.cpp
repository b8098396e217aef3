#include "platform/posix/posix_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace vanto {
namespace {

constexpr std::array<int, 4> kRecorded = {SIGTERM, SIGINT, SIGHUP, SIGWINCH};
constexpr std::array<int, 5> kFatal = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// A signal handler reaches no object, so what the handlers need lives here, set up and
// torn down by the one SignalWatch. Only lock-free atomics and plain data that the
// main line writes before the handlers can see it.
struct HandlerState {
  std::atomic<int> terminate{0};
  std::atomic<bool> hangup{false};
  std::atomic<bool> window_changed{false};
  int wake_read = -1;
  int wake_write = -1;
  std::array<int, 2> restore_fd{-1, -1};
  std::array<termios, 2> restore_modes{};
  std::array<char, 128> reset{};
  std::atomic<size_t> reset_length{0};
  std::atomic<void (*)(void*)> fatal_hook{nullptr};
  std::atomic<void*> fatal_context{nullptr};
  // The dispositions the watch replaced, one for each signal it handles (in the order
  // of kRecorded, then kFatal), not one for every signal there is.
  std::array<struct sigaction, kRecorded.size() + kFatal.size()> previous{};
  struct sigaction previous_pipe {};
  bool installed = false;
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

HandlerState g_handler_state;

// Where a handled signal's previous disposition is kept.
struct sigaction& Previous(int signal_number) {
  size_t slot = 0;
  for (int recorded : kRecorded) {
    if (recorded == signal_number) return g_handler_state.previous[slot];
    ++slot;
  }
  for (int fatal : kFatal) {
    if (fatal == signal_number) return g_handler_state.previous[slot];
    ++slot;
  }
  return g_handler_state.previous.back();  // not reached: only handled signals ask
}

void Wake() {
  int saved = errno;
  if (g_handler_state.wake_write >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = write(g_handler_state.wake_write, &byte, 1);
  }
  errno = saved;
}

void OnRecordedSignal(int signal_number) {
  if (signal_number == SIGTERM || signal_number == SIGINT) {
    int expected = 0;
    g_handler_state.terminate.compare_exchange_strong(expected, signal_number);
  } else if (signal_number == SIGHUP) {
    g_handler_state.hangup = true;
  } else if (signal_number == SIGWINCH) {
    g_handler_state.window_changed = true;
  }
  Wake();
}

// Puts the terminal back, then lets the signal take its course: a fault repeats when
// the handler returns, a sent signal is raised again, both under the old disposition.
void OnFatalSignal(int signal_number, siginfo_t* info, void*) {
  HandlerState& state = g_handler_state;
  if (void (*hook)(void*) = state.fatal_hook.load(); hook != nullptr) hook(state.fatal_context.load());
  size_t length = state.reset_length.load();
  if (length > 0) {
    [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, state.reset.data(), length);
  }
  for (size_t i = 0; i < state.restore_fd.size(); ++i)
    if (state.restore_fd[i] >= 0) tcsetattr(state.restore_fd[i], TCSANOW, &state.restore_modes[i]);
  sigaction(signal_number, &Previous(signal_number), nullptr);
  if (info == nullptr || info->si_code <= 0) raise(signal_number);
}

}  // namespace

SignalWatch::SignalWatch() {
  HandlerState& state = g_handler_state;
  if (state.installed) return;  // a second watch leaves the first one's handlers alone
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    state.wake_read = fds[0];
    state.wake_write = fds[1];
  }
  state.terminate = 0;
  state.hangup = false;
  state.window_changed = false;
  state.restore_fd.fill(-1);
  state.reset_length = 0;
  state.fatal_hook = nullptr;

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &state.previous_pipe);

  struct sigaction recorded {};
  recorded.sa_handler = OnRecordedSignal;
  sigemptyset(&recorded.sa_mask);
  // Reads and writes go on after a handler (stdio would lose output on EINTR); poll and
  // nanosleep end early whatever the flag, and the wake pipe ends a poll in any case.
  recorded.sa_flags = SA_RESTART;
  for (int signal_number : kRecorded)
    sigaction(signal_number, &recorded, &Previous(signal_number));

  struct sigaction fatal {};
  fatal.sa_sigaction = OnFatalSignal;
  sigemptyset(&fatal.sa_mask);
  fatal.sa_flags = SA_SIGINFO;
  for (int signal_number : kFatal)
    sigaction(signal_number, &fatal, &Previous(signal_number));
  state.installed = true;
  owner_ = true;
}

SignalWatch::~SignalWatch() {
  if (!owner_) return;
  HandlerState& state = g_handler_state;
  for (int signal_number : kFatal)
    sigaction(signal_number, &Previous(signal_number), nullptr);
  for (int signal_number : kRecorded)
    sigaction(signal_number, &Previous(signal_number), nullptr);
  sigaction(SIGPIPE, &state.previous_pipe, nullptr);
  int read_end = state.wake_read;
  int write_end = state.wake_write;
  state.wake_write = -1;
  state.wake_read = -1;
  if (read_end >= 0) close(read_end);
  if (write_end >= 0) close(write_end);
  state.restore_fd.fill(-1);
  state.reset_length = 0;
  state.installed = false;
}

int SignalWatch::WakeDescriptor() const { return owner_ ? g_handler_state.wake_read : -1; }

PendingSignals SignalWatch::Take() {
  PendingSignals pending;
  if (!owner_) return pending;
  HandlerState& state = g_handler_state;
  pending.terminate = state.terminate.exchange(0);
  pending.hangup = state.hangup.exchange(false);
  pending.window_changed = state.window_changed.exchange(false);
  return pending;
}

void SignalWatch::ClearWake() {
  if (!owner_ || g_handler_state.wake_read < 0) return;
  char buffer[64];
  while (read(g_handler_state.wake_read, buffer, sizeof buffer) > 0) {
  }
}

void SignalWatch::SetFatalRestore(int fd, const termios& modes) {
  if (!owner_) return;
  HandlerState& state = g_handler_state;
  for (size_t i = 0; i < state.restore_fd.size(); ++i) {
    if (state.restore_fd[i] == fd || state.restore_fd[i] < 0) {
      state.restore_fd[i] = -1;
      state.restore_modes[i] = modes;
      state.restore_fd[i] = fd;
      return;
    }
  }
}

void SignalWatch::SetFatalReset(std::string_view reset) {
  if (!owner_) return;
  HandlerState& state = g_handler_state;
  size_t length = std::min(reset.size(), state.reset.size());
  state.reset_length = 0;
  std::memcpy(state.reset.data(), reset.data(), length);
  state.reset_length = length;
}

void SignalWatch::SetFatalHook(void (*hook)(void*), void* context) {
  if (!owner_) return;
  HandlerState& state = g_handler_state;
  state.fatal_hook = nullptr;
  state.fatal_context = context;
  state.fatal_hook = hook;
}

}  // namespace vanto
