#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "door/screen_preparation.h"
#include "support/fake_platform.h"
#include "support/ra_writer.h"
#include "terminal/caller_line.h"
#include "terminal/console_utilities.h"
#include "terminal/terminal_output.h"

namespace vanto {
namespace {

using testing::FakePlatform;
using testing::TempDir;

// Keeps every text that went to the direct-video console.
class VideoLogPlatform : public FakePlatform {
 public:
  std::string video_text;
  // The text is logged and then passed on, so the fake still draws it and the Row checks work on
  // the same platform.
  void VideoWrite(std::string_view text) override {
    video_text.append(text);
    FakePlatform::VideoWrite(text);
  }
};

TEST(PrepareScreen, BannerThenPictureThenStatusBar) {
  const std::string picture = "\x1B[2J\x1B[1;34mVANTO backdrop\x1B[0m\r\n\xC9\xCD\xBB";
  enum Picture { kNone, kPresent, kReadOnly };
  const struct {
    Picture file;
    bool shown;
  } cases[] = {{kNone, false}, {kPresent, true}, {kReadOnly, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir home;
    const auto path = home.path() / "VANTO.ANS";
    if (c.file != kNone) {
      testing::WriteText(path, picture);
      if (c.file == kReadOnly) {
        ASSERT_EQ(chmod(path.string().c_str(), 0444), 0);
      }
    }
    VideoLogPlatform platform;
    DoorContext door{platform};
    door.term.OutputMode = kOutputBoth;
    door.paths.HomeDirectory = home.path().string() + "/";
    door.caller.CallerName = "Ada";
    door.caller.CallerLocation = "London";
    door.NodeNumber = 1;
    HideCursor(door.term);

    PrepareScreen(door);

    // The caller's screen is cleared once, hiding the cursor and naming the colours
    // first; the picture, read by the same ANSI driver, and no status bar come with
    // the first pass of the selection screen.
    const std::string& sent = platform.fossil.sent;
    EXPECT_TRUE(sent.starts_with("\x1B[?25l\x1B[0;37;40m\x1B[2J")) << sent.substr(0, 20);
    EXPECT_EQ(sent.find("\x1B[2J", 17), std::string::npos);
    EXPECT_EQ(door.term.caller.next.cursor_hidden, true);
    const ScreenModel& frame = door.term.caller.next.screen;
    // Cleared after the banner in its last colour, yellow, on black, on both screens.
    EXPECT_EQ(frame.cells[0][0].character, c.shown ? 'V' : ' ');
    EXPECT_EQ(frame.cells[0][0].attribute, c.shown ? 0x09 : 0x0E);
    EXPECT_EQ(frame.cells[1][0].character, c.shown ? 0xC9 : ' ');
    EXPECT_EQ(frame.cells[22][0], (ScreenCell{' ', static_cast<uint8_t>(c.shown ? 0x07 : 0x0E)}));
    // The picture goes through the ANSI driver, never the direct-video console.
    EXPECT_EQ(platform.con_bytes, c.shown ? picture : std::string());
    EXPECT_EQ(platform.video_text.find("backdrop"), std::string::npos);
    EXPECT_EQ(platform.Row(24).substr(0, 28), "Ada of London at 0 Bps      ");
    EXPECT_EQ(platform.Row(24).substr(69), "(Node 1)   ");
    EXPECT_EQ(platform.Row(25).substr(69), "(F9)=Help  ");
    EXPECT_EQ(platform.screen.cells[23][0].attribute, 0x70);
    EXPECT_EQ(door.term.OutputMode, kOutputBoth);
  }
}

TEST(PrepareScreen, LocalOnlySendsNothing) {
  FakePlatform platform;
  DoorContext door{platform};
  door.term.OutputMode = kOutputLocalOnly;
  PrepareScreen(door);
  EXPECT_TRUE(platform.fossil.requests.empty());
  EXPECT_EQ(door.term.OutputMode, kOutputLocalOnly);
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(platform.Row(row), std::string(80, ' ')) << row;
}

TEST(ExitScreen, NineDotsGreyClearAndCursorBack) {
  FakePlatform platform;
  DoorContext door{platform};
  door.term.OutputMode = kOutputBoth;
  platform.cursor_shape = 0x0607;
  HideCursor(door.term);
  ASSERT_NE(platform.cursor_shape, 0x0607);
  platform.char_widths.clear();
  platform.screen.attribute = 0x70;
  TermWrite(door.term, "left over from the selection screen");
  PresentFrame(door.term, false);
  platform.fossil.sent.clear();

  ExitScreen(door);

  // The caller's terminal is reset to its own colours and then cleared, so it is left
  // cleared in them, its cursor shown at the top left; nothing more follows.
  EXPECT_EQ(platform.fossil.sent, "\x1B[0m\x1B[2J\x1B[H\x1B[?25h");
  EXPECT_EQ(door.term.caller.next.screen.cells, platform.screen.cells);
  EXPECT_EQ(platform.char_widths, std::vector<uint8_t>{9});
  EXPECT_EQ(platform.cursor_shape, 0x0607);
  EXPECT_EQ(platform.screen.attribute, 0x07);
  EXPECT_EQ(platform.screen.cursor_column, 1);
  EXPECT_EQ(platform.screen.cursor_row, 1);
  for (const auto& row : platform.screen.cells) {
    for (const ScreenCell& cell : row) {
      ASSERT_EQ(cell, (ScreenCell{' ', 0x07}));
    }
  }
}

}  // namespace
}  // namespace vanto
