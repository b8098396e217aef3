#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "door/banner.h"
#include "platform/program_exit.h"
#include "support/fake_platform.h"
#include "terminal/console_utilities.h"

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

// Each step's wait is a pass: the caller's frame, the local console's picture, goes out
// before it. On a line that carries everything at once, every pass sends only the cells
// of the step; the first bytes name the colours before the clear.
TEST(ShowBanner, EveryWaitPresentsTheLocalPicture) {
  class WatchingPlatform : public FakePlatform {
   public:
    const Terminal* term = nullptr;
    int waits_disagreeing = 0;
    void BiosWait(uint32_t microseconds) override {
      if (term->caller.sent.frame.screen.cells != screen.cells) ++waits_disagreeing;
      FakePlatform::BiosWait(microseconds);
    }
  } platform;
  DoorContext door{platform};
  platform.term = &door.term;
  door.term.OutputMode = kOutputBoth;
  HideCursor(door.term);
  ShowBanner(door, "Vanto 1.11", 0, 13);
  EXPECT_EQ(platform.waits_disagreeing, 0);
  const std::string& sent = platform.fossil.sent;
  // Step 6 of the fade-in: "Vanto" in its first five colours, the first characters on
  // the caller's line, one pass each, and the blank sixth position costs nothing.
  EXPECT_TRUE(sent.starts_with("\x1B[?25l\x1B[0;37;40m\x1B[2J\x1B[13;35H\x1B[1mV\x1B[33ma"
                               "\x1B[0;33;40mn\x1B[1;31mt\x1B[0;31;40mo\x1B[13;36H"))
      << sent.substr(0, 80);
  EXPECT_EQ(sent.find("\x1B[2;"), std::string::npos);
  // Colours that colour nothing cost nothing: the whole banner is about half of what
  // one operation's sequence after another came to (1639 bytes for the fade).
  EXPECT_LT(sent.size(), 850u);

  // Six 5 ms waits per step, fifteen steps per sweep, and the pause between.
  ASSERT_EQ(platform.waits_us.size(), 6u * 15u * 2u + 1u);
  for (size_t i = 0; i < platform.waits_us.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(platform.waits_us[i], i == 90 ? 0u : 5000u);
  }
}

// A hang-up during the intro ends the door at the next step's wait, not after the
// animation: the stop's own pause follows at once.
TEST(ShowBanner, AHangUpEndsTheDoorAtTheNextWait) {
  FakePlatform platform;
  DoorContext door{platform};
  door.term.OutputMode = kOutputBoth;
  platform.fossil.carrier = false;
  int status = -1;
  try {
    ShowBanner(door, "Vanto 1.11", 0, 13);
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(platform.waits_us, (std::vector<uint32_t>{5000, 1000000}));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0], "\xFE Error - Carrier lost");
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
