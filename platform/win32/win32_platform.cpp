// The Windows host's Platform: the Win32 console and its keys, Ctrl-C and the console's
// close, the clock and the waits over WaitForMultipleObjects.
#include <windows.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_platform_base.h"
#include "platform/win32/console_control.h"
#include "platform/win32/console_keyboard.h"
#include "platform/win32/host_error_text.h"
#include "platform/win32/local_console.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_channel.h"

namespace vanto {
namespace {

bool StandardOutputIsConsole() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// What a crash must still do: give the caller's channel its settings back.
void OnCrash(void* context) {
  if (auto* fossil = static_cast<FossilDriver*>(context)) fossil->RestoreChannel();
}

class Win32Platform final : public HostPlatformBase {
 public:
  explicit Win32Platform(const HostPlatformOptions& options);
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  int DosAppendRecord(const std::string& path, std::string_view record) override {
    // The call log's line ends as Windows text files end theirs.
    return HostPlatformBase::DosAppendRecord(path, WithWindowsLineEnds(record));
  }
  DosDateTime DosGetDateTime() override;
  std::string HostUserName() override;

  bool KeyboardKeyWaiting() override;
  uint8_t KeyboardReadKey() override { return keyboard_.ReadKey(); }

  void BiosWait(uint32_t microseconds) override;
  uint32_t BiosTimerMs() override { return static_cast<uint32_t>(GetTickCount64() - started_ms_); }
  void MultiplexReleaseTimeSlice(uint32_t longest_wait_ms) override;

 private:
  HostConsole& Console() override { return console_; }
  BreakRequests TakeBreakRequests() override {
    const PendingControl pending = control_.Take();
    return {pending.terminate, pending.hangup};
  }
  bool LocalKeysCanCome() override { return keyboard_.WaitHandle() != nullptr || keyboard_.KeyWaiting(); }
  std::optional<std::string> LineWithoutCarrier() const override;
  // Waits for the console's input (with_keys), the caller's line, a request or the
  // timeout (none: no limit but the line's own deadlines), then takes what the line
  // brought.
  void WaitForSomething(std::optional<DWORD> timeout_ms, bool with_keys);

  ControlWatch control_;
  ConsoleKeyboard keyboard_;
  LocalConsole console_;
  ULONGLONG started_ms_ = GetTickCount64();
};

Win32Platform::Win32Platform(const HostPlatformOptions& options)
    : HostPlatformBase(options),
      console_(LocalConsoleOptions{.interactive = options.drawn_console && StandardOutputIsConsole()}) {
  if (options_.with_keyboard && !console_.Headless()) keyboard_.Start();
  control_.SetCrashRestore(GetStdHandle(STD_OUTPUT_HANDLE), keyboard_.WaitHandle(),
                           keyboard_.OriginalMode());
  if (options_.with_fossil) {
    StartFossil();
    control_.SetCrashHook(OnCrash, fossil_.get());
  }
}

Win32Platform::~Win32Platform() {
  console_.Close();
  control_.SetCrashHook(nullptr, nullptr);
  fossil_.reset();  // hands out what is pending, then gives the channel back
  keyboard_.Restore();
  WritePendingNote();
  console_.WriteQueuedMessages();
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

bool Win32Platform::KeyboardKeyWaiting() {
  CheckBreak();
  keyboard_.Pump();
  return keyboard_.KeyWaiting();
}

void Win32Platform::BiosWait(uint32_t microseconds) {
  CheckBreak();
  EndIfNobodyThere();
  FlushOutput();
  // The line is watched meanwhile: what the caller sends is taken, what waits to go
  // goes as room comes, and a hang-up is seen when it happens. The wait itself lasts
  // its time: the pause after a lost carrier is one.
  const ULONGLONG end = GetTickCount64() + (microseconds + 999) / 1000;
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    WaitForSomething(static_cast<DWORD>(end - now), false);
    CheckBreak();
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

std::optional<std::string> Win32Platform::LineWithoutCarrier() const {
  if (!fossil_port_) return std::nullopt;
  const std::optional<std::string> value = HostEnvironment("VANTO_PORT" + std::to_string(*fossil_port_));
  std::string reason;
  const std::optional<Win32ChannelAddress> address = ParseWin32ChannelAddress(value, *fossil_port_, reason);
  if (!address || address->kind == Win32ChannelKind::Local) return std::nullopt;
  return HostPortName(*fossil_port_, value);
}

void Win32Platform::MultiplexReleaseTimeSlice(uint32_t longest_wait_ms) {
  CheckBreak();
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
  CheckBreak();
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
