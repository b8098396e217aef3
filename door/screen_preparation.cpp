// What the door shows before the selection screen, and how it leaves the screen.
#include <string>

#include "door/banner.h"
#include "door/door_files.h"
#include "door/screen_preparation.h"
#include "door/status_bar.h"
#include "terminal/caller_line.h"
#include "terminal/console_utilities.h"
#include "terminal/terminal_output.h"

namespace vanto {
namespace {

constexpr std::string_view kBannerText = "Vanto 1.11";
constexpr uint16_t kBannerPauseMs = 0;
constexpr uint8_t kBannerRow = 13;
constexpr uint8_t kLightGreyOnBlack = 0x07;

}  // namespace

void PrepareScreen(DoorContext& door) {
  TermClearScreen(door.term);
  ShowBanner(door, kBannerText, kBannerPauseMs, kBannerRow);
  TermClearScreen(door.term);
  // The picture stays as the backdrop: the panes are drawn over it, nothing clears it.
  const std::string picture = door.paths.HomeDirectory + "VANTO.ANS";
  if (DoorFileUsable(door, picture, "no backdrop")) TermShowAnsiFile(door.term, picture);
  DrawStatusBar(door);
}

void ExitScreen(DoorContext& door) {
  SetCharWidth(door.term, 9);
  // The caller's screen is cleared in the local colours too, its cursor shown again and
  // its colours left at the terminal's own defaults, before the line is released.
  door.platform.VideoSetAttribute(kLightGreyOnBlack);
  TermClearScreen(door.term);
  RestoreCursor(door.term);
  PresentLastFrame(door.term);
}

}  // namespace vanto
