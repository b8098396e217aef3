/*
 * Turns an environment value into a millisecond limit and measures the time since the last key
 * against it. ReadIdleLimit sets the limit and StartIdleWatch the starting time; IdleWaitLimit
 * then bounds a wait and CheckIdle judges the pass after it. Both work from the same limit, key
 * time and warned flag, so a wait runs out just when the next event is due.
 */
#include "door/idle_limit.h"

#include <algorithm>
#include <string>

namespace vanto {
namespace {

constexpr uint32_t kMsPerSecond = 1000;
// The longest limit the millisecond timer holds.
constexpr uint32_t kLongestLimitSeconds = UINT32_MAX / kMsPerSecond;
constexpr uint32_t kLongestWarning = 60 * kMsPerSecond;

// One BEL a minute before the limit, or at half a limit shorter than two minutes.
uint32_t WarnAfter(uint32_t limit_ms) { return limit_ms - std::min(kLongestWarning, limit_ms / 2); }

uint32_t Elapsed(const DoorContext& door) {
  // Unsigned: the difference is right across the timer's wrap.
  return door.platform.BiosTimerMs() - door.idle.LastKeyMs;
}

}  // namespace

std::optional<uint32_t> ParseIdleLimit(const std::optional<std::string>& value) {
  if (!value || value->empty()) return 0;
  uint64_t seconds = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + static_cast<uint64_t>(c - '0');
    // Tested at each digit, so a long string of digits cannot overflow the sum; 4294967 passes and
    // gives 4294967000 ms, which fits 32 bits.
    if (seconds > kLongestLimitSeconds) return std::nullopt;
  }
  return static_cast<uint32_t>(seconds) * kMsPerSecond;
}

void ReadIdleLimit(DoorContext& door) {
  const std::optional<std::string> value = door.platform.DosGetEnvironment("VANTO_IDLE_LIMIT");
  const std::optional<uint32_t> limit = ParseIdleLimit(value);
  if (!limit) {
    // The value is present here, since an unset variable parses to 0.
    door.platform.DosWriteStandardError("vanto: VANTO_IDLE_LIMIT=\"" + *value +
                                        "\" is not a number of seconds from 0 to " +
                                        std::to_string(kLongestLimitSeconds) + "; no idle limit");
  }
  door.idle.LimitMs = limit.value_or(0);
}

void StartIdleWatch(DoorContext& door) {
  door.idle.LastKeyMs = door.platform.BiosTimerMs();
  door.idle.Warned = false;
}

uint32_t IdleWaitLimit(const DoorContext& door) {
  const IdleWatch& idle = door.idle;
  if (idle.LimitMs == 0) return kWaitWithoutLimit;
  // A limit of 300 s is waited for up to 240 s, then up to 300 s; keeping the first mark after the
  // BEL would make each later wait 0.
  const uint32_t due = idle.Warned ? idle.LimitMs : WarnAfter(idle.LimitMs);
  const uint32_t elapsed = Elapsed(door);
  return elapsed >= due ? 0 : due - elapsed;
}

IdleEvent CheckIdle(DoorContext& door, bool key_seen) {
  IdleWatch& idle = door.idle;
  if (idle.LimitMs == 0) return IdleEvent::None;
  if (key_seen) {
    idle.LastKeyMs = door.platform.BiosTimerMs();
    idle.Warned = false;
    return IdleEvent::None;
  }
  const uint32_t elapsed = Elapsed(door);
  // Tested before the warning, so a pass that comes after both marks reports the limit without a
  // BEL.
  if (elapsed >= idle.LimitMs) return IdleEvent::LimitReached;
  if (!idle.Warned && elapsed >= WarnAfter(idle.LimitMs)) {
    idle.Warned = true;
    return IdleEvent::Warn;
  }
  return IdleEvent::None;
}

}  // namespace vanto
