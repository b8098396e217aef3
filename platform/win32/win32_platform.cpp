#include "platform/win32/win32_platform.h"

#include <windows.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/fossil_abi.h"
#include "platform/fossil_driver.h"
#include "platform/program_exit.h"
#include "platform/win32/console_control.h"
#include "platform/win32/console_keyboard.h"
#include "platform/win32/dos_file_system.h"
#include "platform/win32/host_error_text.h"
#include "platform/win32/local_console.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_channel.h"
#include "screen/ansi_interpreter.h"

namespace vanto {
namespace {

constexpr uint16_t kBiosCursorShape = 0x0607;
constexpr int kSighup = 1;
// A run in which no key can ever come: no caller on the line and no keyboard. It would
// wait for ever, holding the node.
constexpr std::string_view kNobodyThere = "No caller and no local keyboard";

std::optional<std::string> HostEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The shapes that hide the cursor: FFFFh, or any start line with bit 5 set.
bool HidesCursor(uint16_t shape) { return shape == 0xFFFF || (HighByte(shape) & 0x20) != 0; }

bool StandardOutputIsConsole() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// What a crash must still do: give the caller's channel its settings back.
void OnCrash(void* context) {
  if (auto* fossil = static_cast<FossilDriver*>(context)) fossil->RestoreChannel();
}

class Win32Platform final : public Platform {
 public:
  explicit Win32Platform(const HostPlatformOptions& options);
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  // DOS's break check runs at every DOS call: a program busy with its files (the
  // indexer, vanto-menu) ends promptly on a termination request as well.
  int DosOpen(const std::string& path, OpenMode mode, DosHandle& handle) override {
    HandleControl();
    return files_.Open(path, mode, handle);
  }
  int DosRead(DosHandle handle, uint8_t* buffer, uint32_t count, uint32_t& got) override {
    HandleControl();
    return files_.Read(handle, buffer, count, got);
  }
  int DosWrite(DosHandle handle, const uint8_t* data, uint32_t count) override {
    HandleControl();
    return files_.Write(handle, data, count);
  }
  int DosSeek(DosHandle handle, uint32_t offset) override { return files_.Seek(handle, offset); }
  int DosFileSize(DosHandle handle, uint32_t& size) override { return files_.FileSize(handle, size); }
  int DosClose(DosHandle handle) override { return files_.Close(handle); }
  int DosIoctlGetDeviceInfo(DosHandle handle, uint16_t& info) override {
    return files_.DeviceInfo(handle, info);
  }
  int DosReplaceFile(const std::string& path, std::span<const uint8_t> content) override {
    HandleControl();
    return files_.ReplaceFile(path, content);
  }
  std::optional<std::string> DosGetEnvironment(const std::string& name) override { return HostEnvironment(name); }
  void DosSetBreakCheck(bool enabled) override { break_check_ = enabled; }
  void DosWriteStandardError(std::string_view line) override { console_.Note(line); }
  std::string DosTrueName(const std::string& path) override { return files_.TrueName(path); }
  DosExtendedError DosGetExtendedError() override { return files_.LastError(); }
  int DosCreateTemporaryFile(const std::string& directory, DosHandle& handle,
                             std::string& name) override {
    HandleControl();
    return files_.CreateTemporaryFile(directory, handle, name);
  }
  int DosDeleteFile(const std::string& path) override { return files_.DeleteFile(path); }
  int DosGetDiskFreeSpace(const std::string& directory, uint64_t& free_bytes) override {
    return files_.DiskFreeSpace(directory, free_bytes);
  }
  int DosAppendRecord(const std::string& path, std::string_view record) override {
    HandleControl();
    // The call log's line ends as Windows text files end theirs.
    return files_.AppendRecord(path, WithWindowsLineEnds(record));
  }
  DosDateTime DosGetDateTime() override;
  std::string DosGetCurrentDirectory() override { return files_.CurrentDirectory(); }
  std::string HostUserName() override;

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
  uint32_t BiosTimerMs() override { return static_cast<uint32_t>(GetTickCount64() - started_ms_); }
  // The host's font has no cell width to set.
  void VgaSetCharWidth(uint8_t) override {}
  uint8_t MultiplexAnsiInstallCheck() override { return 0xFF; }
  void MultiplexReleaseTimeSlice(uint32_t longest_wait_ms) override;
  void FossilInterrupt(FossilRegisters& registers) override;

 private:
  // Acts on the console's requests that came since the last call; may end the program.
  void HandleControl();
  void HangUp();
  void FlushOutput();
  bool CallerByteWaiting();
  bool CallerJustLost();
  // Ends the run, with its message and status 0, when nobody can ever press a key.
  void EndIfNobodyThere();
  // Waits for the console's input (with_keys), the caller's line, a request or the
  // timeout (none: no limit but the line's own deadlines), then takes what the line
  // brought.
  void WaitForSomething(std::optional<DWORD> timeout_ms, bool with_keys);
  void InterpretCon(std::string_view bytes);

  HostPlatformOptions options_;
  ControlWatch control_;
  ConsoleKeyboard keyboard_;
  LocalConsole console_;
  AnsiInterpreter ansi_;
  DosFileSystem files_;
  std::unique_ptr<FossilDriver> fossil_;
  std::optional<uint16_t> fossil_port_;  // the port that request 04h opened
  // How messages name the opened port when it is a line, which had no carrier.
  std::optional<std::string> LineWithoutCarrier() const;
  std::string pending_note_;  // a line for standard error after the next message
  uint16_t cursor_shape_ = kBiosCursorShape;
  bool break_check_ = true;
  ULONGLONG started_ms_ = GetTickCount64();
};

Win32Platform::Win32Platform(const HostPlatformOptions& options)
    : options_(options),
      console_(LocalConsoleOptions{.interactive = options.drawn_console && StandardOutputIsConsole()}),
      files_(HostEnvironment, [this](std::string_view bytes) { InterpretCon(bytes); }) {
  if (options_.with_keyboard && !console_.Headless()) keyboard_.Start();
  control_.SetCrashRestore(GetStdHandle(STD_OUTPUT_HANDLE), keyboard_.WaitHandle(),
                           keyboard_.OriginalMode());
  if (options_.with_fossil) {
    fossil_ = std::make_unique<FossilDriver>(HostEnvironment);
    // A request that comes while a send waits on a full buffer is acted on at once.
    fossil_->SetWaitHook([this] { HandleControl(); });
    control_.SetCrashHook(OnCrash, fossil_.get());
  }
}

Win32Platform::~Win32Platform() {
  console_.Close();
  control_.SetCrashHook(nullptr, nullptr);
  fossil_.reset();  // hands out what is pending, then gives the channel back
  keyboard_.Restore();
  if (!pending_note_.empty()) console_.Note(pending_note_);
  console_.WriteQueuedMessages();
}

void Win32Platform::FlushOutput() {
  console_.Flush();
  if (fossil_) fossil_->FlushPending();
}

bool Win32Platform::CallerJustLost() {
  // A send or the console's close took the carrier of a run with a remote side: the
  // door must see it at its next carrier test, not after a wait that nothing would end.
  return fossil_ && fossil_->Open() && fossil_->CarrierReported() && !fossil_->CarrierPresent();
}

bool Win32Platform::CallerByteWaiting() {
  return fossil_ && fossil_port_ && fossil_->Open() && fossil_->DataWaiting() &&
         fossil_->CarrierReported();
}

DosDateTime Win32Platform::DosGetDateTime() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  DosDateTime at;
  at.year = local.wYear;
  at.month = static_cast<uint8_t>(local.wMonth);
  at.day = static_cast<uint8_t>(local.wDay);
  at.hour = static_cast<uint8_t>(local.wHour);
  at.minute = static_cast<uint8_t>(local.wMinute);
  at.second = static_cast<uint8_t>(local.wSecond);
  return at;
}

std::string Win32Platform::HostUserName() {
  std::array<wchar_t, 257> name{};
  DWORD length = static_cast<DWORD>(name.size());
  if (!GetUserNameW(name.data(), &length) || length == 0) return "?";
  return WideToCp437(std::wstring_view(name.data(), length - 1));
}

void Win32Platform::HandleControl() {
  const PendingControl pending = control_.Take();
  if (!break_check_) return;
  if (pending.terminate != 0) throw ProgramExit{128 + pending.terminate};
  if (pending.hangup) HangUp();
}

void Win32Platform::HangUp() {
  // With a remote side the door notices the lost carrier and takes its own way out; a
  // run that never saw carrier has none, and ends like SIGTERM.
  if (fossil_ && fossil_->Open() && fossil_->CarrierReported()) {
    fossil_->DropCarrier();
    return;
  }
  throw ProgramExit{128 + kSighup};
}

void Win32Platform::InterpretCon(std::string_view bytes) {
  AnsiFeed(ansi_, console_.Screen(), bytes);
  console_.Changed();
}

void Win32Platform::VideoMessage(std::string_view line) {
  console_.Message(line);
  if (pending_note_.empty()) return;
  console_.Note(pending_note_);
  pending_note_.clear();
}

void Win32Platform::VideoWrite(std::string_view text) {
  HandleControl();
  ScreenWrite(console_.Screen(), text);
  console_.Changed();
}

void Win32Platform::VideoGotoXY(uint8_t column, uint8_t row) {
  ScreenGotoXY(console_.Screen(), column, row);
  console_.Changed();
}

void Win32Platform::VideoClearScreen() {
  ScreenClear(console_.Screen(), console_.Screen().attribute);
  console_.Changed();
}

void Win32Platform::VideoClearEol() {
  ScreenClearEol(console_.Screen());
  console_.Changed();
}

bool Win32Platform::KeyboardKeyWaiting() {
  HandleControl();
  keyboard_.Pump();
  return keyboard_.KeyWaiting();
}

uint8_t Win32Platform::KeyboardReadKey() { return keyboard_.ReadKey(); }

void Win32Platform::ConWrite(std::string_view bytes) {
  HandleControl();
  InterpretCon(bytes);
}

void Win32Platform::BiosSetCursorShape(uint16_t shape) {
  cursor_shape_ = shape;
  console_.SetCursorVisible(!HidesCursor(shape));
  console_.Changed();
}

void Win32Platform::BiosSetCursorPosition(uint8_t row, uint8_t column) {
  ScreenGotoXY(console_.Screen(), column + 1, row + 1);
  console_.Changed();
}

void Win32Platform::BiosScrollClear(uint8_t attribute) {
  ScreenModel& screen = console_.Screen();
  for (int row = 1; row <= kScreenRows; ++row) ScreenBlank(screen, row, 1, kScreenColumns, attribute);
  console_.Changed();
}

void Win32Platform::BiosWait(uint32_t microseconds) {
  HandleControl();
  EndIfNobodyThere();
  FlushOutput();
  // The line is watched meanwhile: what the caller sends is taken, what waits to go
  // goes as room comes, and a hang-up is seen when it happens. The wait itself lasts
  // its time: the pause after a lost carrier is one.
  const ULONGLONG end = GetTickCount64() + (microseconds + 999) / 1000;
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    WaitForSomething(static_cast<DWORD>(end - now), false);
    HandleControl();
  }
}

void Win32Platform::WaitForSomething(std::optional<DWORD> timeout_ms, bool with_keys) {
  const auto keep_earliest = [&timeout_ms](DWORD deadline) {
    if (!timeout_ms || deadline < *timeout_ms) timeout_ms = deadline;
  };
  std::array<HANDLE, 3> handles{};
  DWORD count = 0;
  handles[count++] = control_.WakeEvent();
  if (HANDLE input = keyboard_.WaitHandle(); input != nullptr && with_keys) handles[count++] = input;
  // Every channel on this host is a Win32Channel: OpenHostChannel makes no other.
  const auto* line = fossil_ ? static_cast<const Win32Channel*>(fossil_->WatchedChannel()) : nullptr;
  const DWORD line_index = count;
  bool line_watched = false;
  bool line_looked_at = false;
  if (line != nullptr && (fossil_->WantsInput() || fossil_->WantsOutput())) {
    if (HANDLE watched = line->BeginWait(fossil_->WantsInput(), fossil_->WantsOutput())) {
      handles[count++] = watched;
      line_watched = true;
    } else {
      keep_earliest(kComLookMs);  // a COM port without events for what is asked
      line_looked_at = true;
    }
  }
  std::chrono::milliseconds check{};
  if (fossil_ && fossil_->CheckDeadline(check)) keep_earliest(static_cast<DWORD>(check.count()));
  const DWORD woken = WaitForMultipleObjects(count, handles.data(), FALSE, timeout_ms.value_or(INFINITE));
  if (line == nullptr) return;
  const bool line_event = line_watched && woken == WAIT_OBJECT_0 + line_index;
  if (line_watched) line->EndWait();
  fossil_->AfterWait(line_event || line_looked_at);
}

void Win32Platform::MultiplexReleaseTimeSlice(uint32_t longest_wait_ms) {
  HandleControl();
  EndIfNobodyThere();
  FlushOutput();
  keyboard_.Pump();
  if (keyboard_.KeyWaiting() || CallerByteWaiting() || CallerJustLost()) return;
  // Nothing of the door's own is timed while it waits: the wait ends when something
  // arrives, or at the first deadline.
  std::optional<DWORD> timeout;
  if (longest_wait_ms != kWaitWithoutLimit) timeout = std::min<uint32_t>(longest_wait_ms, INFINITE - 1);
  WaitForSomething(timeout, true);
  keyboard_.Pump();
  HandleControl();
}

void Win32Platform::EndIfNobodyThere() {
  // Only the door waits for keys; and a run with a remote side ends by its carrier.
  if (!options_.with_keyboard || !options_.with_fossil) return;
  if (keyboard_.WaitHandle() != nullptr || keyboard_.KeyWaiting()) return;
  if (fossil_ && fossil_->Open() && fossil_->CarrierReported()) return;
  console_.Message(std::string(kErrorPrefix).append(kNobodyThere));
  if (const std::optional<std::string> line = LineWithoutCarrier()) console_.Note("vanto: " + *line + ": no carrier");
  throw ProgramExit{0};
}

std::optional<std::string> Win32Platform::LineWithoutCarrier() const {
  if (!fossil_port_) return std::nullopt;
  const std::optional<std::string> value = HostEnvironment("VANTO_PORT" + std::to_string(*fossil_port_));
  std::string reason;
  const std::optional<Win32ChannelAddress> address = ParseWin32ChannelAddress(value, *fossil_port_, reason);
  if (!address || address->kind == Win32ChannelKind::Local) return std::nullopt;
  return HostPortName(*fossil_port_, value);
}

void Win32Platform::FossilInterrupt(FossilRegisters& registers) {
  HandleControl();
  if (!fossil_) {
    registers.ax = 0;  // as interrupt 14h answers when no FOSSIL is loaded
    return;
  }
  const uint8_t function = HighByte(registers.ax);
  const uint16_t port = registers.dx;
  fossil_->Interrupt(registers);
  // The cause follows the message the door gives for it, as every detail does.
  if (function == fossil::kInit && registers.ax != fossil::kSignature) pending_note_ = "vanto: " + fossil_->OpenFailure();
  if (function == fossil::kInit && registers.ax == fossil::kSignature) fossil_port_ = port;
}

}  // namespace

std::unique_ptr<Platform> MakeHostPlatform(const HostPlatformOptions& options) {
  return std::make_unique<Win32Platform>(options);
}

std::string ProgramPath(const char* argv0) {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return argv0 != nullptr ? argv0 : "";
    if (length < path.size()) {
      path.resize(length);
      return WideToCp437(path);
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace vanto
