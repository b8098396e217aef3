/*
 * Turns what a caller and the sysop see into values a test can compare or print. The screen
 * comparison walks both terminals cell by cell and stops at the first mismatch, and the frame wait
 * polls that comparison until it finds none. The remaining functions work on bytes: one counts
 * what the intro sends through a fake platform, the others pick apart or escape a received line.
 */
#include "e2e/expected_line.h"

#include <cstdio>

#include "door/banner.h"
#include "e2e/cp437_glyphs.h"
#include "support/fake_platform.h"
#include "terminal/console_utilities.h"
#include "terminal/terminal_output.h"

namespace vanto::e2e {

namespace {

// The glyph of a byte that a CP437 caller is sent as a blank.
bool ControlGlyph(const std::string& glyph) {
  for (int byte = 0; byte < 0x20; ++byte)
    if (glyph == Utf8(Cp437Glyph(static_cast<unsigned char>(byte)))) return true;
  return glyph == Utf8(Cp437Glyph(0x7F));
}

}  // namespace

std::string FirstDifference(const VirtualTerminal& caller, const VirtualTerminal& sysop) {
  const bool blanks_controls = caller.Encoding() != ByteEncoding::Utf8;
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const ScreenCell a = caller.CellAt(row, col);
      ScreenCell b = sysop.CellAt(row, col);
      // Only the local copy changes, so a mismatch in colour is reported with the blank.
      if (blanks_controls && ControlGlyph(b.glyph)) b.glyph = " ";
      // A blank shows no foreground: a space in 7 on 1 equals a space in 15 on 1.
      if (a.glyph == b.glyph && a.bg == b.bg && a.blink == b.blink &&
          (a.glyph == " " || a.fg == b.fg))
        continue;
      return "row " + std::to_string(row) + " column " + std::to_string(col) + ": caller \"" +
             a.glyph + "\" " + std::to_string(a.fg) + " on " + std::to_string(a.bg) +
             (a.blink ? " blinking" : "") + ", sysop \"" + b.glyph + "\" " +
             std::to_string(b.fg) + " on " + std::to_string(b.bg) + (b.blink ? " blinking" : "");
    }
  }
  return "";
}

bool WaitForCallersFrame(DoorSession& door, std::string_view text) {
  return door.WaitUntil([&] {
    return door.Caller().Contains(text) && FirstDifference(door.Caller(), door.Sysop()).empty();
  });
}

size_t IntroByteCount() {
  testing::FakePlatform platform;
  DoorContext door{platform};
  // The count is taken from the fake FOSSIL port, so output has to go to the caller as well as the
  // screen.
  door.term.OutputMode = kOutputBoth;
  HideCursor(door.term);
  TermClearScreen(door.term);
  ShowBanner(door, "Vanto 1.11", 0, 13);
  return platform.fossil.sent.size();
}

std::vector<std::string> SgrParameters(std::string_view line) {
  std::vector<std::string> parameters;
  for (size_t at = line.find("\x1B["); at != std::string_view::npos;
       at = line.find("\x1B[", at + 2)) {
    const size_t end = line.find_first_not_of("0123456789;", at + 2);
    // Other sequences are passed over: ESC[2J stops at J, ESC[?25h already at the question mark.
    if (end == std::string_view::npos || line[end] != 'm') continue;
    std::string_view list = line.substr(at + 2, end - at - 2);
    while (true) {
      const size_t cut = list.find(';');
      // "0;1;33" yields "0", "1" and "33"; a bare ESC[m yields one empty string.
      parameters.emplace_back(list.substr(0, cut));
      if (cut == std::string_view::npos) break;
      list.remove_prefix(cut + 1);
    }
  }
  return parameters;
}

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    // Unsigned, or where char is signed 0xE2 would reach snprintf as a negative int and print as
    // FFFFFFE2, cut short by the buffer.
    auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1B) {
      out += "\\e";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace vanto::e2e
