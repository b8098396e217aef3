#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "door/sysop_console.h"
#include "support/fake_platform.h"
#include "support/ra_writer.h"

namespace vanto {
namespace {

using testing::FakePlatform;
using testing::TempDir;

// Keeps every text that went to the direct-video console.
class VideoLogPlatform : public FakePlatform {
 public:
  std::string video_text;
  void VideoWrite(std::string_view text) override {
    video_text.append(text);
    FakePlatform::VideoWrite(text);
  }
};

// What ShowBanner alone sends for the door's banner.
std::string BannerBytes() {
  FakePlatform platform;
  DoorContext door{platform};
  door.term.OutputMode = kOutputBoth;
  ShowBanner(door, "Vanto 1.11", 0, 13);
  return platform.fossil.sent;
}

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

    PrepareScreen(door);

    // Two clears around the banner, the picture byte for byte, and no status bar.
    EXPECT_EQ(platform.fossil.sent,
              "\x1B[2J" + BannerBytes() + "\x1B[2J" + (c.shown ? picture : std::string()));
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
  platform.VideoWrite("left over from the selection screen");

  ExitScreen(door);

  // The caller gets the clear and nothing else: the colour is set locally only.
  EXPECT_EQ(platform.fossil.sent, "\x1B[2J");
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
