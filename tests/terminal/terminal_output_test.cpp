#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "terminal/recording_platform.h"
#include "terminal/terminal.h"

namespace vanto {
namespace {

using testing::RecordingPlatform;
using testing::ScratchDirectory;

struct Fixture {
  RecordingPlatform platform;
  Terminal term{platform, kOutputBoth};
};

TEST(IntToText, DecimalWithoutPadding) {
  const struct {
    int16_t value;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {255, "255"}, {-1, "-1"}, {32767, "32767"},
               {-32768, "-32768"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(IntToText(c.value), c.text);
  }
}

// Each colour change is one block request and one attribute change, and leaves the
// caller's terminal in the whole local attribute. Where the caller's colours are not
// known, a reset and the whole attribute; where they are, what changed.
TEST(TermColours, SequenceAndLocalAttribute) {
  enum Op { kColours, kForeground, kBackground };
  constexpr int kUnknown = -1;
  const struct {
    Op op;
    uint8_t a, b;
    uint8_t attribute_before;
    int told;  // what the caller's terminal was last told, or kUnknown
    std::string sequence;
    uint8_t attribute_after;
  } cases[] = {
      {kColours, 15, 4, 0x07, kUnknown, "\x1B[0;1;37;41m", 0x4F},
      {kColours, 7, 0, 0x1E, kUnknown, "\x1B[0;37;40m", 0x07},  // normal intensity: no 2
      {kColours, 7, 12, 0x07, kUnknown, "\x1B[0;5;37;41m", 0xC7},
      {kColours, 20, 0, 0x07, kUnknown, "\x1B[0;31;44m", 0x14},  // the caller sees 14h too
      {kColours, 3, 6, 0x07, kUnknown, "\x1B[0;36;43m", 0x63},
      {kColours, 1, 17, 0x07, kUnknown, "\x1B[0;34;44m", 0x11},  // 17 * 16 + 1 kept to 8 bits
      {kForeground, 14, 0, 0x17, kUnknown, "\x1B[0;1;33;44m", 0x1E},  // background kept
      {kForeground, 7, 0, 0x9F, kUnknown, "\x1B[0;37;44m", 0x17},  // blink cleared
      {kForeground, 20, 0, 0x10, kUnknown, "\x1B[0;5;31;44m", 0x94},  // 4 with the blink bit
      {kForeground, 255, 0, 0x20, kUnknown, "\x1B[0;1;5;37;42m", 0xAF},
      {kBackground, 1, 0, 0x8E, kUnknown, "\x1B[0;1;5;33;44m", 0x9E},  // foreground and blink kept
      {kBackground, 12, 0, 0x0F, kUnknown, "\x1B[0;1;37;41m", 0x4F},  // no local blink for 8..15
      {kBackground, 6, 0, 0x7A, kUnknown, "\x1B[0;1;32;43m", 0x6A},
      // Known colours: a brighter or blinking attribute and other colours need no reset.
      {kForeground, 15, 0, 0x07, 0x07, "\x1B[1m", 0x0F},
      {kForeground, 14, 0, 0x0F, 0x0F, "\x1B[33m", 0x0E},
      {kBackground, 4, 0, 0x0F, 0x0F, "\x1B[41m", 0x4F},
      {kColours, 15, 4, 0x07, 0x07, "\x1B[1;41m", 0x4F},
      {kColours, 7, 12, 0x47, 0x47, "\x1B[5m", 0xC7},
      {kColours, 8, 0, 0x0F, 0x0F, "\x1B[30m", 0x08},
      // Intensity or blink going off: only a reset does it on every terminal.
      {kForeground, 7, 0, 0x0F, 0x0F, "\x1B[0;37;40m", 0x07},
      {kColours, 7, 0, 0xC7, 0xC7, "\x1B[0;37;40m", 0x07},
      // Nothing changes: the one sequence restates the colour the operation is about.
      {kColours, 7, 0, 0x07, 0x07, "\x1B[37m", 0x07},
      {kForeground, 15, 0, 0x4F, 0x4F, "\x1B[37m", 0x4F},
      {kBackground, 0, 0, 0x0F, 0x0F, "\x1B[40m", 0x0F},
      // The caller's terminal follows the local attribute, also where the two parted
      // (a status-bar screen is drawn locally only).
      {kForeground, 15, 0, 0x70, 0x07, "\x1B[1;47m", 0x7F},
      {kBackground, 0, 0, 0x70, 0x0F, "\x1B[0;30;40m", 0x00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "op " << c.op << " " << int{c.a} << "," << int{c.b}
                                      << " told " << c.told);
    Fixture f;
    f.term.FossilPort = 1;
    f.platform.screen.attribute = c.attribute_before;
    f.term.CallerColoursKnown = c.told != kUnknown;
    f.term.CallerAttribute = static_cast<uint8_t>(c.told & 0xFF);
    switch (c.op) {
      case kColours: TermSetColours(f.term, c.a, c.b); break;
      case kForeground: TermSetForeground(f.term, c.a); break;
      case kBackground: TermSetBackground(f.term, c.a); break;
    }
    EXPECT_EQ(f.platform.fossil.sent, c.sequence);
    ASSERT_EQ(f.platform.fossil.requests.size(), 1u);
    const FossilRegisters& r = f.platform.fossil.requests[0];
    EXPECT_EQ(r.ax, 0x1900);
    EXPECT_EQ(r.cx, c.sequence.size());
    EXPECT_EQ(r.dx, 1);
    EXPECT_EQ(f.platform.screen.attribute, c.attribute_after);
    EXPECT_TRUE(f.term.CallerColoursKnown);
    EXPECT_EQ(f.term.CallerAttribute, c.attribute_after);
  }
}

// What the caller's terminal was told is known only from what reached it: a local-only
// colour change leaves it, and bytes that may carry colours of their own (a backdrop, an
// escape in a text) forget it, so the next colour change is a whole one again.
TEST(TermColours, WhatTheCallerWasToldLastsUntilOtherBytesReachIt) {
  Fixture f;
  TermSetColours(f.term, 15, 4);
  f.term.OutputMode = kOutputLocalOnly;
  TermSetColours(f.term, 7, 0);
  f.term.OutputMode = kOutputBoth;
  TermSetForeground(f.term, 14);  // from 4Fh as told, to 0Eh
  EXPECT_EQ(f.platform.fossil.sent, "\x1B[0;1;37;41m\x1B[33;40m");

  f.platform.fossil.sent.clear();
  TermWrite(f.term, "plain text");
  TermSetForeground(f.term, 15);
  TermWrite(f.term, "\x1B[5m");
  TermSetForeground(f.term, 15);
  EXPECT_EQ(f.platform.fossil.sent, "plain text\x1B[37m\x1B[5m\x1B[0;1;37;40m");

  f.platform.fossil.sent.clear();
  ScratchDirectory dir;
  dir.Write("P.ANS", "x");
  TermShowAnsiFile(f.term, dir.File("P.ANS"));
  TermSetForeground(f.term, 15);
  EXPECT_EQ(f.platform.fossil.sent, "x\x1B[0;1;37;40m");
}

// In RemoteOnly mode the local attribute stands still: each operation changes what the
// caller was told.
TEST(TermColours, RemoteOnlyBuildsOnWhatTheCallerWasTold) {
  Fixture f;
  f.term.OutputMode = kOutputRemoteOnly;
  f.platform.screen.attribute = 0x07;
  TermSetForeground(f.term, 15);
  TermSetBackground(f.term, 1);
  EXPECT_EQ(f.platform.fossil.sent, "\x1B[0;1;37;40m\x1B[44m");
  EXPECT_EQ(f.platform.screen.attribute, 0x07);
}

TEST(TermGotoXY, RowFirstAndLocalCursor) {
  const struct {
    uint8_t x, y;
    std::string sequence;
    uint8_t column, row;  // where the local cursor ends, from 5,5
  } cases[] = {
      {1, 24, "\x1B[24;1H", 1, 24},
      {34, 13, "\x1B[13;34H", 34, 13},
      {80, 25, "\x1B[25;80H", 80, 25},
      {81, 1, "\x1B[1;81H", 5, 5},  // outside the screen: ignored locally
      {0, 0, "\x1B[0;0H", 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.x} << "," << int{c.y});
    Fixture f;
    f.platform.screen.cursor_column = 5;
    f.platform.screen.cursor_row = 5;
    TermGotoXY(f.term, c.x, c.y);
    EXPECT_EQ(f.platform.fossil.sent, c.sequence);
    EXPECT_EQ(f.platform.fossil.requests.size(), 1u);
    EXPECT_EQ(f.platform.screen.cursor_column, c.column);
    EXPECT_EQ(f.platform.screen.cursor_row, c.row);
  }
}

TEST(TermClear, ScreenAndEndOfLine) {
  Fixture f;
  f.platform.screen.attribute = 0x1F;
  f.platform.screen.cells[0][0].character = 'X';
  f.platform.screen.cells[9][79].character = 'Y';
  f.platform.screen.cursor_column = 9;
  f.platform.screen.cursor_row = 10;
  TermClearScreen(f.term);
  EXPECT_EQ(f.platform.fossil.sent, "\x1B[2J");
  EXPECT_EQ(f.platform.screen.cells[0][0], (ScreenCell{' ', 0x1F}));
  EXPECT_EQ(f.platform.screen.cells[9][79], (ScreenCell{' ', 0x1F}));
  EXPECT_EQ(f.platform.screen.cursor_column, 1);
  EXPECT_EQ(f.platform.screen.cursor_row, 1);

  f.platform.fossil.sent.clear();
  f.platform.screen.attribute = 0x07;
  f.platform.screen.cells[2][3].character = 'a';
  f.platform.screen.cells[2][4].character = 'b';
  f.platform.screen.cells[2][79].character = 'c';
  f.platform.screen.cursor_column = 5;
  f.platform.screen.cursor_row = 3;
  TermClearEol(f.term);
  EXPECT_EQ(f.platform.fossil.sent, "\x1B[K");
  EXPECT_EQ(f.platform.screen.cells[2][3].character, 'a');
  EXPECT_EQ(f.platform.screen.cells[2][4], (ScreenCell{' ', 0x07}));
  EXPECT_EQ(f.platform.screen.cells[2][79], (ScreenCell{' ', 0x07}));
  EXPECT_EQ(f.platform.screen.cursor_column, 5);
}

// Every operation: Both is local then remote, RemoteOnly and LocalOnly one side each,
// and any other mode value nothing at all.
TEST(TermOutputMode, DestinationsAndOrder) {
  const struct {
    const char* name;
    std::function<void(Terminal&)> op;
  } operations[] = {
      {"write", [](Terminal& t) { TermWrite(t, "ab"); }},
      {"goto", [](Terminal& t) { TermGotoXY(t, 3, 4); }},
      {"colours", [](Terminal& t) { TermSetColours(t, 14, 1); }},
      {"foreground", [](Terminal& t) { TermSetForeground(t, 12); }},
      {"background", [](Terminal& t) { TermSetBackground(t, 2); }},
      {"clear", [](Terminal& t) { TermClearScreen(t); }},
      {"clear eol", [](Terminal& t) { TermClearEol(t); }},
  };
  const struct {
    uint8_t mode;
    bool local, remote;
  } modes[] = {{kOutputBoth, true, true},
               {kOutputRemoteOnly, false, true},
               {kOutputLocalOnly, true, false},
               {3, false, false},
               {255, false, false}};
  for (const auto& m : modes) {
    for (const auto& o : operations) {
      SCOPED_TRACE(::testing::Message() << "mode " << int{m.mode} << " " << o.name);
      Fixture f;
      f.term.OutputMode = m.mode;
      f.platform.screen.cursor_column = 7;
      f.platform.screen.cursor_row = 8;
      f.platform.screen.cells[7][6].character = 'Q';
      const ScreenModel before = f.platform.screen;
      o.op(f.term);

      const auto& events = f.platform.events;
      size_t first_fossil = events.size();
      size_t last_video = 0;
      bool any_video = false;
      for (size_t i = 0; i < events.size(); ++i) {
        if (events[i] == "fossil" && first_fossil == events.size()) first_fossil = i;
        if (events[i] == "video") {
          last_video = i;
          any_video = true;
        }
      }
      EXPECT_EQ(any_video, m.local);
      EXPECT_EQ(f.platform.screen != before, m.local);
      EXPECT_EQ(!f.platform.fossil.requests.empty(), m.remote);
      if (m.local && m.remote) {
        EXPECT_LT(last_video, first_fossil);
      }
      EXPECT_TRUE(f.platform.con_bytes.empty());
    }
  }
}

TEST(TermWrite, OneTransmitRequestPerByte) {
  Fixture f;
  f.term.FossilPort = 2;
  f.platform.screen.attribute = 0x1E;
  const std::string text = "A\x1B\xFE\r";
  TermWrite(f.term, text);
  ASSERT_EQ(f.platform.fossil.requests.size(), text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    SCOPED_TRACE(i);
    const FossilRegisters& r = f.platform.fossil.requests[i];
    EXPECT_EQ(r.ax, MakeWord(0x01, static_cast<uint8_t>(text[i])));
    EXPECT_EQ(r.dx, 2);
  }
  EXPECT_EQ(f.platform.fossil.sent, text);
  // Locally the escape is a glyph, not a sequence; CR returns the cursor.
  EXPECT_EQ(f.platform.screen.cells[0][0], (ScreenCell{'A', 0x1E}));
  EXPECT_EQ(f.platform.screen.cells[0][1], (ScreenCell{0x1B, 0x1E}));
  EXPECT_EQ(f.platform.screen.cells[0][2], (ScreenCell{0xFE, 0x1E}));
  EXPECT_EQ(f.platform.screen.cursor_column, 1);
  EXPECT_EQ(f.platform.screen.cursor_row, 1);
}

TEST(TermWrite, EmptyTextDoesNothing) {
  Fixture f;
  f.platform.screen.cursor_column = 12;
  f.platform.screen.cursor_row = 3;
  TermWrite(f.term, "");
  EXPECT_TRUE(f.platform.fossil.requests.empty());
  EXPECT_TRUE(f.platform.events.empty());
  EXPECT_EQ(f.platform.screen.cursor_column, 12);
  EXPECT_EQ(f.platform.screen.cursor_row, 3);
}

}  // namespace
}  // namespace vanto
