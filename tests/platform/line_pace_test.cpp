#include "platform/line_pace.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vanto {
namespace {

using std::chrono::milliseconds;
using Clock = LinePace::Clock;

struct Sample {
  int at_ms;
  uint64_t handed;
  size_t unsent;
  bool room;
};

struct PaceCase {
  const char* name;
  std::vector<Sample> samples;
  int now_ms;                      // when the wait asks
  std::optional<int> next_ms;      // the deadline it gets, none once all is carried
  bool watches_room;
};

TEST(LinePace, WhenAWaitLooksAgain) {
  const Clock::time_point t0 = Clock::now();
  const std::vector<PaceCase> cases = {
      {"nothing unsent", {{0, 500, 0, true}}, 0, std::nullopt, false},
      {"everything carried at last", {{0, 500, 500, true}, {30, 500, 0, true}}, 30, std::nullopt, false},
      {"unsent, pace not yet known", {{0, 500, 500, true}}, 0, 50, false},
      {"the deadline counts from the sample", {{0, 500, 500, true}}, 20, 30, false},
      {"a deadline already due is soon, not now", {{0, 500, 500, true}}, 200, 5, false},
      // 1000 bytes carried in 100 ms: 10,000 bytes a second; 1000 left take 100 ms.
      {"from the pace", {{0, 2000, 2000, true}, {100, 2000, 1000, true}}, 100, 101, false},
      {"a fast pace still waits a little", {{0, 200000, 200000, true}, {100, 200000, 10, true}}, 100, 5, false},
      // 100 bytes a second, 1000 left: 10 s by the pace, but the caller may read it all at once.
      {"a slow pace looks again within 250 ms", {{0, 1100, 1100, true}, {1000, 1100, 1000, true}}, 1000, 250, false},
      // The pace is taken over spans of 20 ms at least: 19 ms measures nothing yet.
      {"19 ms is no span", {{0, 1000, 1000, true}, {19, 1000, 1000, true}}, 19, 50, false},
      {"20 ms is a span, stalled once", {{0, 1000, 1000, true}, {20, 1000, 1000, true}}, 20, 100, false},
      {"stalled twice", {{0, 1000, 1000, true}, {20, 1000, 1000, true}, {40, 1000, 1000, true}}, 40, 200, false},
      {"stalled three times, with room: 250 ms at most",
       {{0, 1000, 1000, true}, {20, 1000, 1000, true}, {40, 1000, 1000, true}, {60, 1000, 1000, true}}, 60, 250, false},
      {"stalled three times, full: its room is watched",
       {{0, 1000, 1000, true}, {20, 1000, 1000, true}, {40, 1000, 1000, true}, {60, 1000, 1000, false}}, 60, 400, true},
      {"stalled eight times, full: 5 s at most",
       {{0, 1, 1, true}, {20, 1, 1, false}, {40, 1, 1, false}, {60, 1, 1, false}, {80, 1, 1, false},
        {100, 1, 1, false}, {120, 1, 1, false}, {140, 1, 1, false}, {160, 1, 1, false}, {180, 1, 1, false}},
       180, 5000, true},
      // 400 bytes in 20 ms after the stall: 600 left take 30 ms.
      {"moving again after a stall",
       {{0, 1000, 1000, false}, {20, 1000, 1000, false}, {40, 1000, 1000, false}, {60, 1000, 600, true}}, 60, 31, false},
      // 1000 bytes in 20 ms measured before; 300 new ones take 6 ms at that pace.
      {"new bytes after everything was carried keep the pace",
       {{0, 1000, 1000, false}, {20, 1000, 1000, false}, {40, 1000, 0, false}, {60, 1300, 300, false}}, 60, 7, false},
  };
  for (const PaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    LinePace pace;
    for (const Sample& s : c.samples) SamplePace(pace, s.handed, s.unsent, s.room, t0 + milliseconds(s.at_ms));
    const std::optional<milliseconds> next = NextDrainCheck(pace, t0 + milliseconds(c.now_ms));
    ASSERT_EQ(next.has_value(), c.next_ms.has_value());
    if (next) {
      EXPECT_EQ(next->count(), *c.next_ms);
    }
    EXPECT_EQ(WatchesRoom(pace), c.watches_room);
  }
}

}  // namespace
}  // namespace vanto
