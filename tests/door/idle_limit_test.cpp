// The idle limit: what VANTO_IDLE_LIMIT may hold, the BEL before the limit, the
// hand-back at it as ESC ESC does, a key restarting the count, and no limit at all
// (and no deadline in the wait) unless the sysop set one.
#include "door/idle_limit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "door/selection_fixture.h"

namespace vanto::testing {
namespace {

TEST(IdleLimit, TheVariableIsWholeSecondsTheTimerCanHold) {
  struct Case {
    std::optional<std::string> value;
    std::optional<uint32_t> limit_ms;
  };
  const Case cases[] = {
      {std::nullopt, 0}, {"", 0},         {"0", 0},
      {"2", 2000},       {"300", 300000}, {"0300", 300000},
      {"4294967", 4294967000u},           // the largest the millisecond timer holds
      {"4294968", std::nullopt},          {"99999999999999999999", std::nullopt},
      {"5m", std::nullopt},               {" 5", std::nullopt},
      {"-1", std::nullopt},               {"1.5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    EXPECT_EQ(ParseIdleLimit(c.value), c.limit_ms);
  }
}

class IdleLoopTest : public ::testing::Test {
 protected:
  FakePlatform platform;
  SelectionDoor s{platform};

  void SetUp() override {
    s.AddGroup(4, "Four");
    for (uint16_t n = 1; n <= 3; ++n) s.AddArea(n, "Four " + std::to_string(n), 4);
    s.door.caller.FileGroup = 12;
    s.door.caller.FileArea = 34;
    s.WriteMenu(NodeMenuBytes("MAIN"));
    s.Select(1);
  }

  // The sysop's setting, as start-up reads it.
  void Limit(const std::string& seconds) {
    platform.environment["VANTO_IDLE_LIMIT"] = seconds;
    ReadIdleLimit(s.door);
  }

  size_t Bells() const {
    size_t count = 0;
    for (char c : platform.fossil.sent) count += c == '\x07';
    return count;
  }
};

// Nothing comes: with a limit of 2 s the first wait ends at the BEL (1 s, half the
// limit), the second at the limit, and the door hands back the caller's current area.
TEST_F(IdleLoopTest, ABelAtHalfAShortLimitThenTheHandBack) {
  Limit("2");
  EXPECT_EQ(s.Run({{}, {}, {}}), LoopEnd::HandedBack);
  EXPECT_EQ(s.HandedBackCommand(), "FILEMENU /FG=12 /F=34");
  EXPECT_EQ(Bells(), 1u);
  EXPECT_EQ(platform.screen.bells, 0u);  // the caller's alone: the sysop hears nothing
  EXPECT_EQ(platform.time_slice_limits, (std::vector<uint32_t>{1000, 1000}));
  EXPECT_EQ(platform.clock_ms, 2000u);
}

// A long limit warns a minute before it.
TEST_F(IdleLoopTest, ABelAMinuteBeforeALongLimit) {
  Limit("300");
  EXPECT_EQ(s.Run({{}, {}, {}}), LoopEnd::HandedBack);
  EXPECT_EQ(platform.time_slice_limits, (std::vector<uint32_t>{240000, 60000}));
  EXPECT_EQ(Bells(), 1u);
}

// A key from either side restarts the count, and the warning with it.
TEST_F(IdleLoopTest, AKeyRestartsTheCount) {
  Limit("2");
  // Waits of 1 s (the BEL), then a caller's key after it, a fresh 1 s (another BEL),
  // a local key, and two more waits to the end.
  EXPECT_EQ(s.Run({{}, {"8", ""}, {}, {"", "2"}, {}, {}}), LoopEnd::HandedBack);
  EXPECT_EQ(Bells(), 3u);
  EXPECT_EQ(s.HandedBackCommand(), "FILEMENU /FG=12 /F=34");
}

// Unset, zero or unknown: every wait is without a limit and nothing ends the loop; an
// unknown value is named once on standard error.
TEST_F(IdleLoopTest, NoLimitUnlessSet) {
  struct Case {
    std::optional<std::string> value;
    std::vector<std::string> standard_error;
  };
  const Case cases[] = {
      {std::nullopt, {}},
      {"0", {}},
      {"ten", {"vanto: VANTO_IDLE_LIMIT=\"ten\" is not a number of seconds from 0 to 4294967;"
        " no idle limit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    FakePlatform fresh;
    SelectionDoor door{fresh};
    door.AddGroup(4, "Four");
    door.AddArea(1, "Four 1", 4);
    door.Select(1);
    if (c.value) fresh.environment["VANTO_IDLE_LIMIT"] = *c.value;
    ReadIdleLimit(door.door);
    EXPECT_EQ(door.Run({{}, {}, {}}), LoopEnd::InputExhausted);
    for (uint32_t limit : fresh.time_slice_limits) EXPECT_EQ(limit, kWaitWithoutLimit);
    EXPECT_EQ(fresh.standard_error, c.standard_error);
    EXPECT_EQ(fresh.fossil.sent.find('\x07'), std::string::npos);
  }
}

}  // namespace
}  // namespace vanto::testing
