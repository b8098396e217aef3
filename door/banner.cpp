// The intro banner: the door's name fades in from dark grey to white, sweeping left to
// right, and fades out to black the same way. It goes through the terminal layer, so
// the caller sees it in Both mode.
#include <array>
#include <cstdint>
#include <string_view>

#include "door/banner.h"
#include "terminal/console_utilities.h"
#include "terminal/terminal_output.h"

namespace vanto {
namespace {

using SweepColours = std::array<uint8_t, 6>;
// The six positions of the moving window, from its trailing (left) end to its leading
// end: read backwards, each row is the passage of one character.
constexpr SweepColours kFadeIn = {15, 14, 6, 12, 4, 8};
constexpr SweepColours kFadeOut = {0, 8, 4, 12, 6, 14};
constexpr uint16_t kStepWaitMs = 5;

// At step i the window covers text[i - 5] to text[i] (1-based); during the first five
// steps it has not reached the text, but the cursor, colours and waits still happen,
// so the pace does not depend on the text.
void Sweep(DoorContext& door, std::string_view text, uint8_t row, const SweepColours& colours) {
  Terminal& term = door.term;
  const size_t length = text.size();
  const auto first_column = static_cast<uint8_t>(34 - length / 2);
  for (size_t step = 1; step <= length + 5; ++step) {
    TermGotoXY(term, static_cast<uint8_t>(first_column + step), row);
    for (size_t position = 0; position < colours.size(); ++position) {
      TermSetForeground(term, colours[position]);
      // 1-based character step - 5 + position; the writes of a step stop at the end.
      if (step > 5 && step - 5 + position <= length) {
        TermWrite(term, text.substr(step - 5 + position - 1, 1));
      }
      WaitMs(term, kStepWaitMs);
    }
  }
}

}  // namespace

void ShowBanner(DoorContext& door, std::string_view text, uint16_t pause_ms, uint8_t row) {
  // A longer text would start left of column 1; its first 69 characters are shown.
  text = text.substr(0, kBannerMaxLength);
  TermClearScreen(door.term);
  Sweep(door, text, row, kFadeIn);
  WaitMs(door.term, pause_ms);
  Sweep(door, text, row, kFadeOut);
}

}  // namespace vanto
