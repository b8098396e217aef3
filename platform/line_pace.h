// The pace of the caller's line: from samples of the bytes the channel has taken but
// the line has not yet carried, how fast it carries them, and when a wait should look
// again for the last of them to be gone. A plain value over the time it is given, so
// every rule can be shown from a table of samples.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vanto {

struct LinePace {
  using Clock = std::chrono::steady_clock;

  size_t unsent = 0;                 // at the last sample
  Clock::time_point unsent_at{};     // when that was
  bool room = true;                  // the channel would take more at the last sample
  // The pace: bytes carried all told at the sample it is measured from, and its rate
  // (bytes a second, 0 until measured).
  uint64_t carried_at_sample = 0;
  Clock::time_point sampled_at{};
  double bytes_per_second = 0;
  // Samples in a row that found nothing carried: a caller who stopped reading, or a link
  // gone silent.
  int stalled_samples = 0;
};

// The pace is measured over spans at least this long.
inline constexpr std::chrono::milliseconds kPaceSampleSpan{20};

// A sample at now: handed is every byte the channel has taken, unsent what of them it
// still holds, room whether it would take more.
void SamplePace(LinePace& pace, uint64_t handed, size_t unsent, bool room,
                LinePace::Clock::time_point now);

// True when the wait watches the channel's room to learn that the line moves again: a
// stalled line whose channel is full, which the kernel signals when it takes bytes.
bool WatchesRoom(const LinePace& pace);

// How long from now a wait may go before it looks at the line again, while it holds
// bytes not carried: when the pace says they are out, never later than a few hundred
// milliseconds after they could have gone, except for a stalled line whose room is
// watched; nothing once everything is carried.
std::optional<std::chrono::milliseconds> NextDrainCheck(const LinePace& pace,
                                                        LinePace::Clock::time_point now);

}  // namespace vanto
