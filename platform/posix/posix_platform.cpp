// The POSIX host's Platform: the console drawn with ncurses (or served on a socket when
// headless), the terminal's keys, the signals, the clock and the waits over poll.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "platform/host_platform_base.h"
#include "platform/posix/console_server.h"
#include "platform/posix/fossil_line.h"
#include "platform/posix/host_user.h"
#include "platform/posix/local_console.h"
#include "platform/posix/posix_signals.h"
#include "platform/posix/terminal_keyboard.h"
#include "platform/program_exit.h"

namespace vanto {
namespace {

// Whether any VANTO_PORT<n> gives a caller standard input and output. The console is
// then headless from the start: standard output is the caller's terminal, and nothing
// meant for the local console, a message from before the port is known included,
// belongs there.
bool AnyPortUsesStandardIo() {
  constexpr std::string_view kPortVariable = "VANTO_PORT";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    if (!variable.starts_with(kPortVariable)) continue;
    const std::string_view digits =
        variable.substr(kPortVariable.size(), variable.find('=') - kPortVariable.size());
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      continue;
    }
    const unsigned long port = std::strtoul(std::string(digits).c_str(), nullptr, 10);
    if (port <= 0xFFFF &&
        PortUsesStandardIo(HostEnvironment, static_cast<uint16_t>(port))) {
      return true;
    }
  }
  return false;
}

DosDateTime HostLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  DosDateTime at;
  at.year = static_cast<uint16_t>(local.tm_year + 1900);
  at.month = static_cast<uint8_t>(local.tm_mon + 1);
  at.day = static_cast<uint8_t>(local.tm_mday);
  at.hour = static_cast<uint8_t>(local.tm_hour);
  at.minute = static_cast<uint8_t>(local.tm_min);
  at.second = static_cast<uint8_t>(local.tm_sec);
  return at;
}

// Whether any of the entries from..to-1 of a poll showed something.
bool AnyEvent(const pollfd* fds, nfds_t from, nfds_t to) {
  for (nfds_t i = from; i < to; ++i)
    if (fds[i].revents != 0) return true;
  return false;
}

// What a crash must still do: give the caller's channel its settings back and remove
// the console socket. Read by a signal handler, so only lock-free atomics.
struct CrashCleanup {
  std::atomic<FossilDriver*> fossil{nullptr};
  std::atomic<const char*> console_path{nullptr};
};
static_assert(std::atomic<FossilDriver*>::is_always_lock_free && std::atomic<const char*>::is_always_lock_free);

void OnCrash(void* context) {
  auto* cleanup = static_cast<CrashCleanup*>(context);
  if (FossilDriver* fossil = cleanup->fossil.load()) fossil->RestoreChannel();
  if (const char* path = cleanup->console_path.load()) unlink(path);
}

class PosixPlatform final : public HostPlatformBase {
 public:
  explicit PosixPlatform(const HostPlatformOptions& options);
  ~PosixPlatform() override;
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  void DosSetBreakCheck(bool enabled) override;
  DosDateTime DosGetDateTime() override { return HostLocalTime(); }
  std::string HostUserName() override { return EffectiveUserName(); }

  bool KeyboardKeyWaiting() override;
  uint8_t KeyboardReadKey() override;

  void BiosWait(uint32_t microseconds) override;
  uint32_t BiosTimerMs() override;
  void MultiplexReleaseTimeSlice(uint32_t longest_wait_ms) override;

 private:
  HostConsole& Console() override { return console_; }
  BreakRequests TakeBreakRequests() override;
  bool LocalKeysCanCome() override {
    return keyboard_.PollDescriptor() >= 0 || keyboard_.KeyWaiting() || console_server_;
  }
  bool PortUsesStandardIo(uint16_t port) override { return vanto::PortUsesStandardIo(HostEnvironment, port); }
  // Go headless before the driver puts the caller's terminal into raw mode.
  void CallerTakesStandardIo() override { GoHeadless(); }

  // Reads the keyboard; a terminal that went away counts as a hang-up.
  void PumpKeyboard();
  bool KeyboardActive() const { return options_.with_keyboard && !console_.Headless(); }
  // The console is headless for good: VANTO_CONSOLE may name a socket to serve it on.
  void GoHeadless();
  void ServeConsole();
  // Takes an attaching sysop, the keys typed there and the drawing held back.
  void ServiceConsole();
  // Adds what a wait watches on the caller's line after the count entries of fds;
  // answers the new count.
  template <size_t N>
  nfds_t AddLineDescriptors(std::array<pollfd, N>& fds, nfds_t count) const {
    if (!fossil_) return count;
    std::array<pollfd, 2> line_fds;
    const size_t added = FossilPollDescriptors(*fossil_, line_fds);
    for (size_t i = 0; i < added; ++i) fds[count++] = line_fds[i];
    return count;
  }

  SignalWatch signals_;
  TerminalKeyboard keyboard_;
  LocalConsole console_;
  std::unique_ptr<ConsoleServer> console_server_;
  CrashCleanup crash_cleanup_;
  bool console_tried_ = false;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

LocalConsoleOptions ConsoleOptions(const HostPlatformOptions& options, SignalWatch& signals) {
  LocalConsoleOptions console;
  console.interactive = options.drawn_console && isatty(STDOUT_FILENO) == 1 &&
                        !(options.with_fossil && AnyPortUsesStandardIo());
  console.raw_keyboard = options.with_keyboard;
  console.message_fd = STDERR_FILENO;
  console.drawing_started = [&signals](std::string_view reset) { signals.SetFatalReset(reset); };
  return console;
}

PosixPlatform::PosixPlatform(const HostPlatformOptions& options)
    : HostPlatformBase(options), keyboard_(STDIN_FILENO), console_(ConsoleOptions(options, signals_)) {
  termios modes{};
  if (tcgetattr(STDOUT_FILENO, &modes) == 0) signals_.SetFatalRestore(STDOUT_FILENO, modes);
  if (keyboard_.OriginalModes(modes)) signals_.SetFatalRestore(STDIN_FILENO, modes);
  if (!KeyboardActive()) keyboard_.Stop();
  if (options_.with_fossil) {
    StartFossil();
    crash_cleanup_.fossil = fossil_.get();
  }
  signals_.SetFatalHook(OnCrash, &crash_cleanup_);
  if (console_.Headless()) ServeConsole();
}

PosixPlatform::~PosixPlatform() {
  console_.Close();  // the attached sysop sees the last picture
  signals_.SetFatalHook(nullptr, nullptr);
  console_server_.reset();
  // The caller's last bytes go out before any terminal mode is put back, so a caller on
  // the same terminal gets them raw.
  fossil_.reset();  // hands out what is pending, then gives the channel back
  keyboard_.Restore();
  WritePendingNote();
  console_.WriteQueuedMessages();
}

void PosixPlatform::DosSetBreakCheck(bool enabled) {
  HostPlatformBase::DosSetBreakCheck(enabled);
  // Held, not just ignored: a request that comes after the platform is gone must not end
  // the process with a signal's status either. Pending ones are dropped at the exit.
  sigset_t requests;
  sigemptyset(&requests);
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&requests, signal_number);
  sigprocmask(enabled ? SIG_UNBLOCK : SIG_BLOCK, &requests, nullptr);
}

BreakRequests PosixPlatform::TakeBreakRequests() {
  const PendingSignals pending = signals_.Take();
  if (pending.window_changed) console_.Redraw();
  return {pending.terminate, pending.hangup};
}

void PosixPlatform::PumpKeyboard() {
  if (keyboard_.PollDescriptor() < 0) return;
  if (keyboard_.Pump()) return;
  keyboard_.Stop();
  console_.SetHeadless();
  HangUp();
}

void PosixPlatform::GoHeadless() {
  keyboard_.Stop();
  console_.SetHeadless();
  ServeConsole();
}

void PosixPlatform::ServeConsole() {
  // Only the door has a sysop to serve; the indexer reads no keys. Tried once.
  if (console_tried_ || !options_.with_keyboard) return;
  console_tried_ = true;
  std::optional<std::string> path = HostEnvironment("VANTO_CONSOLE");
  if (!path || path->empty()) return;
  std::string error;
  console_server_ = ConsoleServer::Listen(*path, error);
  if (!console_server_) {
    console_.Note("vanto: no console on " + *path + ": " + error);
    return;
  }
  crash_cleanup_.console_path = console_server_->Path().c_str();
  console_server_->SetRefusalNote([this](std::string_view line) { console_.Note(line); });
  console_.SetMirror([this](const ScreenModel& screen, bool cursor_visible) {
    console_server_->Show(screen, cursor_visible);
  });
}

void PosixPlatform::ServiceConsole() {
  if (!console_server_) return;
  if (console_server_->Service()) console_.Flush();  // the new sysop's first picture
}

bool PosixPlatform::KeyboardKeyWaiting() {
  CheckBreak();
  PumpKeyboard();
  ServiceConsole();
  return keyboard_.KeyWaiting() || (console_server_ && console_server_->KeyWaiting());
}

uint8_t PosixPlatform::KeyboardReadKey() {
  PumpKeyboard();
  if (!keyboard_.KeyWaiting() && console_server_ && console_server_->KeyWaiting())
    return console_server_->ReadKey();
  return keyboard_.ReadKey();
}

void PosixPlatform::BiosWait(uint32_t microseconds) {
  CheckBreak();
  EndIfNobodyThere();
  ServiceConsole();
  FlushOutput();
  // The line is watched meanwhile: what the caller sends is taken, what waits to go
  // goes as room comes, and a hang-up is seen when it happens, so that the door's next
  // carrier test finds it. The wait itself lasts its time: the pause after a lost
  // carrier is one.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::microseconds(microseconds);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return;
    std::array<pollfd, 3> fds;
    fds[0] = {signals_.WakeDescriptor(), POLLIN, 0};
    const nfds_t count = AddLineDescriptors(fds, 1);
    const int ready = poll(fds.data(), count, static_cast<int>(std::min<long long>(left, INT32_MAX)));
    if (ready < 0 && errno != EINTR) return;
    if (fds[0].revents != 0) signals_.ClearWake();
    CheckBreak();
    if (ready > 0 && fossil_ && AnyEvent(fds.data(), 1, count)) fossil_->AfterWait(true);
  }
}

uint32_t PosixPlatform::BiosTimerMs() {
  const auto elapsed = std::chrono::steady_clock::now() - started_;
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void PosixPlatform::MultiplexReleaseTimeSlice(uint32_t longest_wait_ms) {
  CheckBreak();
  EndIfNobodyThere();
  ServiceConsole();
  FlushOutput();
  PumpKeyboard();
  const bool console_key = console_server_ && console_server_->KeyWaiting();
  if (keyboard_.KeyWaiting() || console_key || CallerByteWaiting() || CallerJustLost()) return;

  // Nothing of the door's own is timed while it waits: the wait ends when something
  // arrives, or at the first deadline that one of the parts keeps.
  std::optional<std::chrono::milliseconds> timeout;
  if (longest_wait_ms != kWaitWithoutLimit) timeout = std::chrono::milliseconds(longest_wait_ms);
  const auto keep_earliest = [&timeout](bool has, std::chrono::milliseconds deadline) {
    if (has && (!timeout || deadline < *timeout)) timeout = deadline;
  };
  std::chrono::milliseconds deadline{};
  keep_earliest(keyboard_.EscapeDeadline(deadline), deadline);
  if (console_server_) keep_earliest(console_server_->EscapeDeadline(deadline), deadline);
  if (console_server_) keep_earliest(console_server_->ListenDeadline(deadline), deadline);
  if (fossil_) keep_earliest(fossil_->CheckDeadline(deadline), deadline);

  std::array<pollfd, 6> fds;
  nfds_t count = 0;
  fds[count++] = {signals_.WakeDescriptor(), POLLIN, 0};
  const int keyboard_fd = keyboard_.PollDescriptor();
  if (keyboard_fd >= 0) fds[count++] = {keyboard_fd, POLLIN, 0};
  const nfds_t caller_index = count;
  count = AddLineDescriptors(fds, count);
  const nfds_t console_index = count;
  if (console_server_) {
    std::array<pollfd, 2> console_fds;
    const size_t added = console_server_->PollDescriptors(console_fds);
    for (size_t i = 0; i < added; ++i) fds[count++] = console_fds[i];
  }
  const int timeout_ms = timeout ? static_cast<int>(std::min<long long>(timeout->count(), INT32_MAX)) : -1;
  const int ready = poll(fds.data(), count, timeout_ms);
  if (ready < 0 && errno != EINTR) return;
  if (fds[0].revents != 0) signals_.ClearWake();
  if (fossil_ && ready >= 0) fossil_->AfterWait(AnyEvent(fds.data(), caller_index, console_index));
  if (keyboard_fd >= 0) PumpKeyboard();  // also gives up a lone Esc that fell due
  const bool console_ready = (console_server_ && console_server_->EscapeDeadline(deadline)) ||
                             AnyEvent(fds.data(), console_index, count);
  if (console_ready) ServiceConsole();
  CheckBreak();
}

}  // namespace

std::unique_ptr<Platform> MakeHostPlatform(const HostPlatformOptions& options) {
  return std::make_unique<PosixPlatform>(options);
}

}  // namespace vanto
