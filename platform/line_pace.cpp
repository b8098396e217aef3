#include "platform/line_pace.h"

#include <algorithm>

namespace vanto {
namespace {

using std::chrono::milliseconds;

// While the line holds unsent bytes a wait looks again when the pace says they are out,
// at least this soon; and before the pace is known, after this.
constexpr milliseconds kDrainCheckShortest{5};
constexpr milliseconds kDrainCheckUnmeasured{50};
// At most this late, so the next frame follows within that of the line's drain however
// the pace changed since it was measured: a caller who reads again after a stall.
constexpr milliseconds kDrainCheckLongest{250};
// A stalled line whose room the wait watches is looked at less and less often, down to
// this: the kernel wakes the wait when the line moves again.
constexpr milliseconds kStalledWatchLongest{5000};
constexpr int kMostStalledSamples = 8;

}  // namespace

void SamplePace(LinePace& pace, uint64_t handed, size_t unsent, bool room,
                LinePace::Clock::time_point now) {
  const uint64_t carried = handed - std::min<uint64_t>(handed, unsent);
  if (pace.unsent == 0 || pace.sampled_at == LinePace::Clock::time_point{}) {
    // Bytes that wait anew: the pace is measured from here, the one before kept meanwhile.
    pace.carried_at_sample = carried;
    pace.sampled_at = now;
    pace.stalled_samples = 0;
  } else if (now - pace.sampled_at >= kPaceSampleSpan) {
    const double seconds = std::chrono::duration<double>(now - pace.sampled_at).count();
    const double rate =
        static_cast<double>(carried - std::min(carried, pace.carried_at_sample)) / seconds;
    // A line that carried nothing in the span keeps the pace it had.
    if (rate > 0) {
      pace.bytes_per_second = pace.bytes_per_second > 0 ? (pace.bytes_per_second + rate) / 2 : rate;
      pace.stalled_samples = 0;
    } else {
      pace.stalled_samples = std::min(pace.stalled_samples + 1, kMostStalledSamples);
    }
    pace.carried_at_sample = carried;
    pace.sampled_at = now;
  }
  pace.unsent = unsent;
  pace.unsent_at = now;
  pace.room = room;
}

bool WatchesRoom(const LinePace& pace) {
  return pace.unsent > 0 && pace.stalled_samples > 0 && !pace.room;
}

std::optional<milliseconds> NextDrainCheck(const LinePace& pace, LinePace::Clock::time_point now) {
  if (pace.unsent == 0) return std::nullopt;
  milliseconds interval = kDrainCheckUnmeasured;
  if (pace.stalled_samples > 0) {
    interval = std::min(kDrainCheckUnmeasured * (1 << pace.stalled_samples),
                        WatchesRoom(pace) ? kStalledWatchLongest : kDrainCheckLongest);
  } else if (pace.bytes_per_second > 0) {
    const double ms = static_cast<double>(pace.unsent) * 1000.0 / pace.bytes_per_second;
    interval = std::clamp(milliseconds(static_cast<long long>(std::min(ms, 1e9)) + 1),
                          kDrainCheckShortest, kDrainCheckLongest);
  }
  // From the sample: a wait that ended early for something else does not put it off.
  const auto elapsed = std::chrono::duration_cast<milliseconds>(now - pace.unsent_at);
  return std::max(interval - elapsed, kDrainCheckShortest);
}

}  // namespace vanto
