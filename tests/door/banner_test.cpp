#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "door/sysop_console.h"
#include "support/caller_colours.h"
#include "support/fake_platform.h"

namespace vanto {
namespace {

using testing::FakePlatform;

// Keeps every cursor move and a copy of the screen at the pause between the sweeps.
class BannerPlatform : public FakePlatform {
 public:
  static constexpr uint32_t kPauseMarkUs = 250000;
  std::vector<int> goto_columns;
  std::vector<int> goto_rows;
  ScreenModel at_pause;

  void VideoGotoXY(uint8_t column, uint8_t row) override {
    goto_columns.push_back(column);
    goto_rows.push_back(row);
    FakePlatform::VideoGotoXY(column, row);
  }
  void BiosWait(uint32_t microseconds) override {
    if (microseconds == kPauseMarkUs) at_pause = screen;
    FakePlatform::BiosWait(microseconds);
  }
};

// What one sweep of "Vanto 1.11" on row 13 sends: per step the cursor, then the six
// window positions, each a colour and, once the window is on the text, a character.
// The colours are foregrounds on black, so each is the attribute the caller is told.
std::string ExpectedSweep(const std::vector<int>& colours, testing::CallerColourTrail& trail) {
  const std::string text = "Vanto 1.11";
  std::string bytes;
  for (int step = 1; step <= 15; ++step) {
    bytes += "\x1B[13;" + std::to_string(29 + step) + "H";
    for (int position = 0; position < 6; ++position) {
      bytes += trail.To(colours[static_cast<size_t>(position)]);
      const int k = step - 5 + position;
      if (step > 5 && k <= 10) bytes += text[static_cast<size_t>(k - 1)];
    }
  }
  return bytes;
}

TEST(ShowBanner, BytesTheCallerReceivesInBothMode) {
  FakePlatform platform;
  DoorContext door{platform};
  door.term.OutputMode = kOutputBoth;
  ShowBanner(door, "Vanto 1.11", 0, 13);
  testing::CallerColourTrail trail;
  const std::string fade_in = ExpectedSweep({15, 14, 6, 12, 4, 8}, trail);
  const std::string fade_out = ExpectedSweep({0, 8, 4, 12, 6, 14}, trail);
  EXPECT_EQ(platform.fossil.sent, "\x1B[2J" + fade_in + fade_out);

  // Written out by hand: nothing at step 1, the first six characters at step 6 and
  // only the final "1" at step 15.
  EXPECT_TRUE(fade_in.starts_with("\x1B[13;30H\x1B[0;1;37;40m\x1B[33m\x1B[0;33;40m\x1B[1;31m"
                                  "\x1B[0;31;40m\x1B[1;30m\x1B[13;31H\x1B[37m"));
  EXPECT_NE(fade_in.find("\x1B[13;35H\x1B[37mV\x1B[33ma\x1B[0;33;40mn\x1B[1;31mt\x1B[0;31;40mo"
                         "\x1B[1;30m \x1B[13;36H"),
            std::string::npos);
  EXPECT_TRUE(fade_in.ends_with(
      "\x1B[13;44H\x1B[37m1\x1B[33m\x1B[0;33;40m\x1B[1;31m\x1B[0;31;40m\x1B[1;30m"));
  EXPECT_TRUE(fade_out.starts_with(
      "\x1B[13;30H\x1B[0;30;40m\x1B[1m\x1B[0;31;40m\x1B[1m\x1B[0;33;40m\x1B[1m"));

  // Six 5 ms waits per step, fifteen steps per sweep, and the pause between.
  ASSERT_EQ(platform.waits_us.size(), 6u * 15u * 2u + 1u);
  for (size_t i = 0; i < platform.waits_us.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(platform.waits_us[i], i == 90 ? 0u : 5000u);
  }
}

TEST(ShowBanner, LocalColoursAfterEachSweep) {
  BannerPlatform platform;
  DoorContext door{platform};
  door.term.OutputMode = kOutputLocalOnly;
  platform.screen.attribute = 0x07;
  ShowBanner(door, "Vanto 1.11", BannerPlatform::kPauseMarkUs / 1000, 13);
  EXPECT_TRUE(platform.fossil.sent.empty());
  ASSERT_EQ(platform.waits_us.size(), 181u);
  EXPECT_EQ(platform.waits_us[90], BannerPlatform::kPauseMarkUs);
  for (int column = 35; column <= 44; ++column) {
    SCOPED_TRACE(column);
    const auto c = static_cast<size_t>(column - 1);
    EXPECT_EQ(platform.at_pause.cells[12][c].attribute, 0x0F);
    EXPECT_EQ(platform.screen.cells[12][c].attribute, 0x00);
    EXPECT_EQ(platform.screen.cells[12][c].character,
              static_cast<uint8_t>(std::string("Vanto 1.11")[c - 34]));
  }
  // The foreground is left at the last fade-out colour, the cursor after the text.
  EXPECT_EQ(platform.screen.attribute, 0x0E);
  EXPECT_EQ(platform.screen.cursor_column, 45);
  EXPECT_EQ(platform.screen.cursor_row, 13);
}

// Character k lands in column 39 - L div 2 + k; the cursor visits 35 - L div 2 up to
// 34 - L div 2 + L + 5 in each sweep. Texts over 69 characters are cut to 69, so the
// first column stays 1.
TEST(ShowBanner, ColumnsForEveryLength) {
  const struct {
    size_t length;
    size_t shown;
    int first_step_column;
  } cases[] = {
      {0, 0, 35},   {1, 1, 35},   {2, 2, 34},   {9, 9, 31},    {10, 10, 30},
      {11, 11, 30}, {68, 68, 1},  {69, 69, 1},  {70, 69, 1},   {120, 69, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    BannerPlatform platform;
    DoorContext door{platform};
    door.term.OutputMode = kOutputLocalOnly;
    std::string text;
    for (size_t i = 0; i < c.length; ++i) text += static_cast<char>('A' + i % 26);
    ShowBanner(door, text, 0, 7);

    const size_t steps = c.shown + 5;
    ASSERT_EQ(platform.goto_columns.size(), 2 * steps);
    for (size_t i = 0; i < platform.goto_columns.size(); ++i) {
      EXPECT_EQ(platform.goto_columns[i], c.first_step_column + static_cast<int>(i % steps));
      EXPECT_EQ(platform.goto_rows[i], 7);
    }
    EXPECT_EQ(platform.waits_us.size(), 12 * steps + 1);

    const int half = static_cast<int>(c.shown / 2);
    std::string row(80, ' ');
    for (size_t k = 1; k <= c.shown; ++k) row[static_cast<size_t>(39 - half) + k - 1] = text[k - 1];
    EXPECT_EQ(platform.Row(7), row);
    EXPECT_TRUE(platform.fossil.sent.empty());
  }
}

}  // namespace
}  // namespace vanto
