#include "platform/posix/posix_platform.h"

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

#include "platform/fossil_abi.h"
#include "platform/fossil_driver.h"
#include "platform/posix/console_server.h"
#include "platform/posix/dos_file_system.h"
#include "platform/posix/fossil_line.h"
#include "platform/posix/host_user.h"
#include "platform/posix/local_console.h"
#include "platform/posix/posix_signals.h"
#include "platform/posix/terminal_keyboard.h"
#include "platform/program_exit.h"
#include "screen/ansi_interpreter.h"

namespace vanto {
namespace {

constexpr uint16_t kBiosCursorShape = 0x0607;
// A run in which no key can ever come: no caller on the line, no keyboard, no console
// socket. It would wait for ever, holding the node.
constexpr std::string_view kNobodyThere = "No caller and no local keyboard";

std::optional<std::string> HostEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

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

// The shapes that hide the cursor: FFFFh, or any start line with bit 5 set.
bool HidesCursor(uint16_t shape) { return shape == 0xFFFF || (HighByte(shape) & 0x20) != 0; }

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

class PosixPlatform final : public Platform {
 public:
  explicit PosixPlatform(const PosixPlatformOptions& options);
  ~PosixPlatform() override;
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  // DOS's break check runs at every DOS call: a program busy with its files (the
  // indexer, vanto-menu) ends promptly on a termination request as well.
  int DosOpen(const std::string& path, OpenMode mode, DosHandle& handle) override {
    HandleSignals();
    return files_.Open(path, mode, handle);
  }
  int DosRead(DosHandle handle, uint8_t* buffer, uint32_t count, uint32_t& got) override {
    HandleSignals();
    return files_.Read(handle, buffer, count, got);
  }
  int DosWrite(DosHandle handle, const uint8_t* data, uint32_t count) override {
    HandleSignals();
    return files_.Write(handle, data, count);
  }
  int DosSeek(DosHandle handle, uint32_t offset) override { return files_.Seek(handle, offset); }
  int DosFileSize(DosHandle handle, uint32_t& size) override { return files_.FileSize(handle, size); }
  int DosClose(DosHandle handle) override { return files_.Close(handle); }
  int DosIoctlGetDeviceInfo(DosHandle handle, uint16_t& info) override {
    return files_.DeviceInfo(handle, info);
  }
  int DosReplaceFile(const std::string& path, std::span<const uint8_t> content) override {
    HandleSignals();
    return files_.ReplaceFile(path, content);
  }
  std::optional<std::string> DosGetEnvironment(const std::string& name) override { return HostEnvironment(name); }
  void DosSetBreakCheck(bool enabled) override;
  void DosWriteStandardError(std::string_view line) override { console_.Note(line); }
  std::string DosTrueName(const std::string& path) override { return files_.TrueName(path); }
  DosExtendedError DosGetExtendedError() override { return files_.LastError(); }
  int DosCreateTemporaryFile(const std::string& directory, DosHandle& handle,
                             std::string& name) override {
    HandleSignals();
    return files_.CreateTemporaryFile(directory, handle, name);
  }
  int DosDeleteFile(const std::string& path) override { return files_.DeleteFile(path); }
  int DosGetDiskFreeSpace(const std::string& directory, uint64_t& free_bytes) override {
    return files_.DiskFreeSpace(directory, free_bytes);
  }
  int DosAppendRecord(const std::string& path, std::string_view record) override {
    return files_.AppendRecord(path, record);
  }
  DosDateTime DosGetDateTime() override { return HostLocalTime(); }
  std::string DosGetCurrentDirectory() override { return files_.CurrentDirectory(); }
  std::string HostUserName() override { return EffectiveUserName(); }

  void VideoWrite(std::string_view text) override;
  void VideoGotoXY(uint8_t column, uint8_t row) override;
  void VideoSetAttribute(uint8_t attribute) override { console_.Screen().attribute = attribute; }
  uint8_t VideoAttribute() override { return console_.Screen().attribute; }
  void VideoClearScreen() override;
  void VideoClearEol() override;
  void VideoMessage(std::string_view line) override;

  bool KeyboardKeyWaiting() override;
  uint8_t KeyboardReadKey() override;
  void ConWrite(std::string_view bytes) override;

  uint16_t BiosGetCursorShape() override { return cursor_shape_; }
  void BiosSetCursorShape(uint16_t shape) override;
  void BiosSetCursorPosition(uint8_t row, uint8_t column) override;
  void BiosScrollClear(uint8_t attribute) override;
  void BiosWait(uint32_t microseconds) override;
  uint32_t BiosTimerMs() override;
  // The host's font has no cell width to set.
  void VgaSetCharWidth(uint8_t) override {}
  uint8_t MultiplexAnsiInstallCheck() override { return 0xFF; }
  void MultiplexReleaseTimeSlice(uint32_t longest_wait_ms) override;
  void FossilInterrupt(FossilRegisters& registers) override;

 private:
  // Acts on the signals that came since the last call; may end the program.
  void HandleSignals();
  void HangUp();
  // Reads the keyboard; a terminal that went away counts as a hang-up.
  void PumpKeyboard();
  bool KeyboardActive() const { return options_.with_keyboard && !console_.Headless(); }
  // The console is headless for good: VANTO_CONSOLE may name a socket to serve it on.
  void GoHeadless();
  void ServeConsole();
  // Takes an attaching sysop, the keys typed there and the drawing held back.
  void ServiceConsole();
  // Hands out the pending screen and serial output before the program waits.
  void FlushOutput();
  // Ends the run, with its message and status 0, when nobody can ever press a key.
  void EndIfNobodyThere();
  void WritePendingNote();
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
  bool CallerByteWaiting();
  bool CallerJustLost();
  void InterpretCon(std::string_view bytes);

  PosixPlatformOptions options_;
  SignalWatch signals_;
  TerminalKeyboard keyboard_;
  LocalConsole console_;
  AnsiInterpreter ansi_;
  DosFileSystem files_;
  std::unique_ptr<FossilDriver> fossil_;
  std::unique_ptr<ConsoleServer> console_server_;
  CrashCleanup crash_cleanup_;
  std::optional<uint16_t> fossil_port_;  // the port that request 04h opened
  uint16_t cursor_shape_ = kBiosCursorShape;
  bool break_check_ = true;
  bool console_tried_ = false;
  std::string pending_note_;  // a line for standard error after the next message
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

LocalConsoleOptions ConsoleOptions(const PosixPlatformOptions& options, SignalWatch& signals) {
  LocalConsoleOptions console;
  console.interactive = options.drawn_console && isatty(STDOUT_FILENO) == 1 &&
                        !(options.with_fossil && AnyPortUsesStandardIo());
  console.raw_keyboard = options.with_keyboard;
  console.message_fd = STDERR_FILENO;
  console.drawing_started = [&signals](std::string_view reset) { signals.SetFatalReset(reset); };
  return console;
}

PosixPlatform::PosixPlatform(const PosixPlatformOptions& options)
    : options_(options),
      keyboard_(STDIN_FILENO),
      console_(ConsoleOptions(options, signals_)),
      files_(HostEnvironment, [this](std::string_view bytes) { InterpretCon(bytes); }) {
  termios modes{};
  if (tcgetattr(STDOUT_FILENO, &modes) == 0) signals_.SetFatalRestore(STDOUT_FILENO, modes);
  if (keyboard_.OriginalModes(modes)) signals_.SetFatalRestore(STDIN_FILENO, modes);
  if (!KeyboardActive()) keyboard_.Stop();
  if (options_.with_fossil) {
    fossil_ = std::make_unique<FossilDriver>(HostEnvironment);
    // A signal that comes while a send waits on a full buffer is acted on at once.
    fossil_->SetWaitHook([this] { HandleSignals(); });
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
  break_check_ = enabled;
  // Held, not just ignored: a request that comes after the platform is gone must not end
  // the process with a signal's status either. Pending ones are dropped at the exit.
  sigset_t requests;
  sigemptyset(&requests);
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&requests, signal_number);
  sigprocmask(enabled ? SIG_UNBLOCK : SIG_BLOCK, &requests, nullptr);
}

void PosixPlatform::HandleSignals() {
  PendingSignals pending = signals_.Take();
  if (pending.window_changed) console_.Redraw();
  if (!break_check_) return;
  if (pending.terminate != 0) throw ProgramExit{128 + pending.terminate};
  if (pending.hangup) HangUp();
}

void PosixPlatform::HangUp() {
  // With a remote side the door notices the lost carrier and takes its own way out; a
  // run that never saw carrier (the caller was gone before the line was set up) has
  // none, and ends like SIGTERM.
  if (fossil_ && fossil_->Open() && fossil_->CarrierReported()) {
    fossil_->DropCarrier();
    return;
  }
  throw ProgramExit{128 + SIGHUP};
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

void PosixPlatform::FlushOutput() {
  console_.Flush();
  if (fossil_) fossil_->FlushPending();
}

void PosixPlatform::InterpretCon(std::string_view bytes) {
  AnsiFeed(ansi_, console_.Screen(), bytes);
  console_.Changed();
}

void PosixPlatform::VideoMessage(std::string_view line) {
  console_.Message(line);
  WritePendingNote();
}

void PosixPlatform::WritePendingNote() {
  if (pending_note_.empty()) return;
  console_.Note(pending_note_);
  pending_note_.clear();
}

void PosixPlatform::VideoWrite(std::string_view text) {
  HandleSignals();
  ScreenWrite(console_.Screen(), text);
  console_.Changed();
}

void PosixPlatform::VideoGotoXY(uint8_t column, uint8_t row) {
  ScreenGotoXY(console_.Screen(), column, row);
  console_.Changed();
}

void PosixPlatform::VideoClearScreen() {
  ScreenClear(console_.Screen(), console_.Screen().attribute);
  console_.Changed();
}

void PosixPlatform::VideoClearEol() {
  ScreenClearEol(console_.Screen());
  console_.Changed();
}

bool PosixPlatform::KeyboardKeyWaiting() {
  HandleSignals();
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

void PosixPlatform::ConWrite(std::string_view bytes) {
  HandleSignals();
  InterpretCon(bytes);
}

void PosixPlatform::BiosSetCursorShape(uint16_t shape) {
  cursor_shape_ = shape;
  console_.SetCursorVisible(!HidesCursor(shape));
  console_.Changed();
}

void PosixPlatform::BiosSetCursorPosition(uint8_t row, uint8_t column) {
  ScreenGotoXY(console_.Screen(), column + 1, row + 1);
  console_.Changed();
}

void PosixPlatform::BiosScrollClear(uint8_t attribute) {
  ScreenModel& screen = console_.Screen();
  for (int row = 1; row <= kScreenRows; ++row) ScreenBlank(screen, row, 1, kScreenColumns, attribute);
  console_.Changed();
}

void PosixPlatform::BiosWait(uint32_t microseconds) {
  HandleSignals();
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
    HandleSignals();
    if (ready > 0 && fossil_ && AnyEvent(fds.data(), 1, count)) fossil_->AfterWait(true);
  }
}

uint32_t PosixPlatform::BiosTimerMs() {
  const auto elapsed = std::chrono::steady_clock::now() - started_;
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

bool PosixPlatform::CallerJustLost() {
  // A send or a hang-up signal took the carrier of a run with a remote side: the door
  // must see it at its next carrier test, not after a wait that nothing would end.
  return fossil_ && fossil_->Open() && fossil_->CarrierReported() && !fossil_->CarrierPresent();
}

bool PosixPlatform::CallerByteWaiting() {
  // Only what the driver holds already; bytes still on the line wake the poll at once.
  return fossil_ && fossil_port_ && fossil_->Open() && fossil_->DataWaiting() &&
         fossil_->CarrierReported();
}

void PosixPlatform::MultiplexReleaseTimeSlice(uint32_t longest_wait_ms) {
  HandleSignals();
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
  HandleSignals();
}

void PosixPlatform::EndIfNobodyThere() {
  // Only the door waits for keys; and a run with a remote side ends by its carrier.
  if (!options_.with_keyboard || !options_.with_fossil) return;
  if (keyboard_.PollDescriptor() >= 0 || keyboard_.KeyWaiting() || console_server_) return;
  if (fossil_ && fossil_->Open() && fossil_->CarrierReported()) return;
  console_.Message(std::string(kErrorPrefix).append(kNobodyThere));
  throw ProgramExit{0};
}

void PosixPlatform::FossilInterrupt(FossilRegisters& registers) {
  HandleSignals();
  if (!fossil_) {
    registers.ax = 0;  // as interrupt 14h answers when no FOSSIL is loaded
    return;
  }
  uint8_t function = HighByte(registers.ax);
  uint16_t port = registers.dx;
  if (function == fossil::kInit && PortUsesStandardIo(HostEnvironment, port)) {
    // Go headless before the driver puts the caller's terminal into raw mode, so that
    // closing the console never undoes those modes.
    GoHeadless();
  }
  fossil_->Interrupt(registers);
  // The cause follows the message the door gives for it, as every detail does.
  if (function == fossil::kInit && registers.ax != fossil::kSignature) pending_note_ = "vanto: " + fossil_->OpenFailure();
  if (function == fossil::kInit && registers.ax == fossil::kSignature) {
    fossil_port_ = port;
    if (fossil_->UsesStandardIo()) {
      // The caller owns standard input and output: nothing more is drawn or read there.
      GoHeadless();
    }
  }
}

}  // namespace

std::unique_ptr<Platform> MakePosixPlatform(const PosixPlatformOptions& options) {
  return std::make_unique<PosixPlatform>(options);
}

}  // namespace vanto
