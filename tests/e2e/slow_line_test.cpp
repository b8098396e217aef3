// A caller who reads slowly (a modem's pace, a congested link) with keys typed while the
// intro is on its way and again on the selection screen: every sequence arrives whole,
// the caller ends on the screen of a caller who reads at once, and the same area is
// handed back.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "support/example_door.h"

namespace vanto::e2e {
namespace {

// The first escape sequence of the stream that is not one the door sends whole
// (ESC [ parameters and a final letter), or "" when every one is.
std::string FirstTornSequence(std::string_view stream) {
  for (size_t at = stream.find('\x1B'); at != std::string_view::npos;
       at = stream.find('\x1B', at + 1)) {
    size_t end = at + 1;
    bool whole = end < stream.size() && stream[end] == '[';
    if (whole) {
      ++end;
      while (end < stream.size() && (std::isdigit(static_cast<unsigned char>(stream[end])) ||
                                     stream[end] == ';' || stream[end] == '?'))
        ++end;
      whole = end < stream.size() && std::string_view("HmJKlh").find(stream[end]) != std::string_view::npos;
    }
    if (!whole) {
      std::string seen(stream.substr(at, 24));
      for (char& c : seen)
        if (c == '\x1B') c = '^';
      return "at byte " + std::to_string(at) + ": " + seen;
    }
  }
  return "";
}

// Rows 1 to 23 of a screen, glyphs and colours: what the caller ends on.
std::string Picture(const VirtualTerminal& screen) {
  std::string out;
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const ScreenCell cell = screen.CellAt(row, col);
      out += cell.glyph;
      if (cell.glyph != " ") out += static_cast<char>('a' + cell.fg);
      out += static_cast<char>('a' + cell.bg);
      if (cell.blink) out += '*';
    }
    out += '\n';
  }
  return out;
}

struct CallResult {
  std::string picture;  // the caller's screen once the door has drawn the last key
  std::string menu;     // the node menu's second record after Enter
  std::string torn;
};

// Keys while the intro is on its way (groups down to the last and up again, then the
// areas and one down) and a burst on the selection screen, each key a redraw that a
// slow line cannot carry before the next; then the screen the door settles on, and
// Enter.
CallResult Call(CallerLink link, PacedReader pace) {
  E2eBbs fixture;
  testing::WriteExampleDoor(fixture.bbs, VANTO_SOURCE_DIR "/examples");
  SessionOptions options;
  options.link = link;
  options.pace = pace;
  options.write_installation = false;
  DoorSession door(fixture.bbs, options);
  CallResult result;
  door.SendCaller("22222228888822\x1B[C2");
  EXPECT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
  door.SendCaller("\x1B[B\x1B[B\x1B[B3\x1B[A8\x1B[D22222\x1B[A\x1B[A\x1B[C\x1B[6~2");
  // The sysop's console acts on the keys at once and then stays; the caller's screen
  // catches up with it.
  std::string settled;
  Clock::time_point since = Clock::now();
  EXPECT_TRUE(door.WaitUntil([&] {
    if (Picture(door.Sysop()) != settled) {
      settled = Picture(door.Sysop());
      since = Clock::now();
    }
    return Clock::now() - since >= milliseconds{500};
  })) << door.Dump();
  EXPECT_TRUE(door.WaitUntil([&] { return Picture(door.Caller()) == Picture(door.Sysop()); },
                             milliseconds{30000}))
      << door.Dump();
  result.picture = Picture(door.Caller());
  EXPECT_EQ(result.picture, settled) << door.Dump();
  door.SendCaller("\r");
  EXPECT_EQ(door.WaitExit(milliseconds{30000}), 0) << door.Dump();
  result.menu = MenuCommand(testing::ReadBytes(fixture.bbs.NodeMenu()), 2);
  result.torn = FirstTornSequence(door.CallerData());
  return result;
}

TEST(SlowLine, EverySequenceArrivesWholeAndTheCallEndsAsForAFastCaller) {
  const CallResult fast = Call(CallerLink::Socket, {});
  EXPECT_EQ(fast.torn, "");
  for (CallerLink link : {CallerLink::Socket, CallerLink::Tcp}) {
    SCOPED_TRACE(link == CallerLink::Socket ? "local socket" : "TCP");
    const CallResult slow = Call(link, {32, milliseconds{2}, 4096});
    EXPECT_EQ(slow.torn, "");
    EXPECT_EQ(slow.picture, fast.picture);
    EXPECT_EQ(slow.menu, fast.menu);
  }
}

}  // namespace
}  // namespace vanto::e2e
