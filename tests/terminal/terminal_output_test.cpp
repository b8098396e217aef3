// The terminal operations on the local console and the caller's frame: in Both mode
// the two screens agree cell for cell and colour for colour after every operation, and
// nothing reaches the driver until the frame is presented.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "terminal/recording_platform.h"
#include "terminal/terminal_output.h"

namespace vanto {
namespace {

using testing::RecordingPlatform;

struct Fixture {
  RecordingPlatform platform;
  Terminal term{platform, kOutputBoth};
  const ScreenModel& Caller() const { return term.caller.next.screen; }
};


// Each colour operation sets the local attribute, and the caller's frame draws in the
// same; values above 15 follow the same rules.
TEST(TermColours, LocalAttributeAndTheCallersAlike) {
  enum Op { kColours, kForeground, kBackground };
  const struct {
    Op op;
    uint8_t a, b;
    uint8_t attribute_before;
    uint8_t attribute_after;
  } cases[] = {
      {kColours, 15, 4, 0x07, 0x4F},
      {kColours, 7, 12, 0x07, 0xC7},   // a background of 8..15 sets the blink bit
      {kColours, 20, 0, 0x07, 0x14},
      {kColours, 1, 17, 0x07, 0x11},   // 17 * 16 + 1 kept to 8 bits
      {kForeground, 14, 0, 0x17, 0x1E},  // background kept
      {kForeground, 7, 0, 0x9F, 0x17},   // blink cleared
      {kForeground, 20, 0, 0x10, 0x94},  // 4 with the blink bit
      {kBackground, 1, 0, 0x8E, 0x9E},   // foreground and blink kept
      {kBackground, 12, 0, 0x0F, 0x4F},  // no local blink for 8..15
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "op " << c.op << " " << int{c.a} << "," << int{c.b});
    Fixture f;
    f.platform.screen.attribute = c.attribute_before;
    switch (c.op) {
      case kColours: TermSetColours(f.term, c.a, c.b); break;
      case kForeground: TermSetForeground(f.term, c.a); break;
      case kBackground: TermSetBackground(f.term, c.a); break;
    }
    EXPECT_EQ(f.platform.screen.attribute, c.attribute_after);
    EXPECT_EQ(f.Caller().attribute, c.attribute_after);
    EXPECT_TRUE(f.platform.fossil.requests.empty());
  }
}

// One script of every operation: in Both mode the caller's frame ends as the local
// console does, also where the local attribute was set directly (a status screen);
// in RemoteOnly mode the frame has its own attribute and the local console stands
// still; in LocalOnly mode, or any other value, the frame is untouched.
TEST(TermOutputMode, TheCallersFrameFollowsTheLocalConsole) {
  const auto script = [](Terminal& t) {
    TermSetColours(t, 14, 1);
    TermGotoXY(t, 3, 4);
    TermWrite(t, "ab\x1B\xFE\rc");
    TermGotoXY(t, 81, 1);  // outside: ignored
    TermSetForeground(t, 12);
    TermGotoXY(t, 70, 4);
    TermClearEol(t);
    t.platform.VideoSetAttribute(0x70);
    TermGotoXY(t, 1, 10);
    TermWrite(t, "status grey");
    TermSetBackground(t, 2);
    TermWrite(t, std::string(85, 'w'));  // wraps to the next row
  };
  const struct {
    uint8_t mode;
    bool local, caller;
  } modes[] = {{kOutputBoth, true, true},
               {kOutputRemoteOnly, false, true},
               {kOutputLocalOnly, true, false},
               {3, false, false}};
  for (const auto& m : modes) {
    SCOPED_TRACE(int{m.mode});
    Fixture f;
    f.term.OutputMode = m.mode;
    script(f.term);
    const ScreenModel untouched;
    EXPECT_EQ(f.Caller().cells != untouched.cells, m.caller);
    EXPECT_TRUE(f.platform.fossil.requests.empty());
    if (m.mode == kOutputBoth) {
      EXPECT_EQ(f.Caller().cells, f.platform.screen.cells);
      EXPECT_EQ(f.Caller().cursor_column, f.platform.screen.cursor_column);
      EXPECT_EQ(f.Caller().cursor_row, f.platform.screen.cursor_row);
      EXPECT_EQ(f.Caller().cells[9][0], (ScreenCell{'s', 0x70}));
    }
    if (m.mode == kOutputRemoteOnly) {
      // The frame's own attribute: 14 on 1, then 12 on 1; the local grey is not its.
      EXPECT_EQ(f.Caller().cells[3][2], (ScreenCell{'a', 0x1E}));
      EXPECT_EQ(f.Caller().cells[3][4], (ScreenCell{0x1B, 0x1E}));
      EXPECT_EQ(f.Caller().cells[3][0], (ScreenCell{'c', 0x1E}));
      EXPECT_EQ(f.Caller().cells[3][69], (ScreenCell{' ', 0x1C}));
      EXPECT_EQ(f.Caller().cells[9][0], (ScreenCell{'s', 0x1C}));
      EXPECT_EQ(f.Caller().cells[10][0], (ScreenCell{'w', 0x2C}));
    }
    EXPECT_EQ(f.platform.screen.cells != untouched.cells, m.local);
  }
}

TEST(TermClear, ScreenAndEndOfLineInTheCurrentAttribute) {
  Fixture f;
  TermWrite(f.term, "XY");
  f.platform.screen.attribute = 0x1F;
  TermClearScreen(f.term);
  EXPECT_EQ(f.Caller().cells[0][0], (ScreenCell{' ', 0x1F}));
  EXPECT_EQ(f.Caller().cursor_column, 1);
  TermWrite(f.term, "abc");
  TermGotoXY(f.term, 2, 1);
  TermSetColours(f.term, 7, 0);
  TermClearEol(f.term);
  EXPECT_EQ(f.Caller().cells[0][0], (ScreenCell{'a', 0x1F}));
  EXPECT_EQ(f.Caller().cells[0][1], (ScreenCell{' ', 0x07}));
  EXPECT_EQ(f.Caller().cells[0][79], (ScreenCell{' ', 0x07}));
  EXPECT_EQ(f.Caller().cells, f.platform.screen.cells);
}

// A bell for the caller alone: the frame counts it, the local console does not ring.
TEST(TermRingCaller, CountedInTheFrame) {
  Fixture f;
  TermRingCaller(f.term);
  EXPECT_EQ(f.Caller().bells, 1u);
  EXPECT_EQ(f.platform.screen.bells, 0u);
}

TEST(TermWrite, EmptyTextDoesNothing) {
  Fixture f;
  f.platform.screen.cursor_column = 12;
  f.platform.screen.cursor_row = 3;
  TermWrite(f.term, "");
  EXPECT_TRUE(f.platform.events.empty());
  EXPECT_EQ(f.platform.screen.cursor_column, 12);
  EXPECT_EQ(f.platform.screen.cursor_row, 3);
}

}  // namespace
}  // namespace vanto
