// Presenting the caller's frame over a line that takes only what fits: every byte
// handed to the driver in order and whole, what 19h did not take handed again at the
// next pass, frames the line has not carried dropped for the latest, keys first.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/fake_platform.h"
#include "terminal/caller_line.h"
#include "terminal/console_utilities.h"
#include "terminal/fossil_requests.h"
#include "terminal/terminal_output.h"

namespace vanto {
namespace {

using testing::FakeFossil;
using testing::FakePlatform;

struct Line {
  FakePlatform platform;
  Terminal term{platform, kOutputBoth};
  Line() { term.caller.next.cursor_hidden = true; }
  void Draw(uint8_t column, std::string_view text) {
    TermGotoXY(term, column, 5);
    TermWrite(term, text);
  }
  // The bytes of a diff from the frame the caller has to the frame drawn now.
  std::string DiffNow() const { return FrameDiff(term.caller.sent, term.caller.next).bytes; }
};

TEST(PresentFrame, APassSendsTheDiffAndNothingWhenNothingChanged) {
  Line line;
  line.Draw(10, "Games");
  EXPECT_TRUE(line.platform.fossil.sent.empty());
  const std::string first = line.DiffNow();
  PresentFrame(line.term, true);
  EXPECT_EQ(line.platform.fossil.sent, first);
  line.platform.fossil.requests.clear();
  PresentFrame(line.term, true);
  EXPECT_TRUE(line.platform.fossil.requests.empty());
  line.Draw(12, "t");
  PresentFrame(line.term, true);
  EXPECT_EQ(line.platform.fossil.sent, first + "\x1B[5;12Ht");
}

// A slow line: 19h takes 7 bytes a pass and the line drains only when the test says.
// What is queued goes out whole and in order; the frames drawn meanwhile are not sent,
// and once the line has carried the first, only the latest goes.
TEST(PresentFrame, ASlowLineGetsEveryByteInOrderAndOnlyTheLatestFrame) {
  Line line;
  FakeFossil& fossil = line.platform.fossil;
  fossil.block_limit = 7;
  line.Draw(10, "Games");
  const std::string first = line.DiffNow();
  ASSERT_GT(first.size(), 14u);
  PresentFrame(line.term, true);
  EXPECT_EQ(fossil.sent, first.substr(0, 7));
  fossil.transmit_empty = false;
  line.Draw(10, "Gates");
  PresentFrame(line.term, true);
  EXPECT_EQ(fossil.sent, first.substr(0, 14));
  line.Draw(10, "Mates");
  while (fossil.sent.size() < first.size()) PresentFrame(line.term, true);
  EXPECT_EQ(fossil.sent, first);
  // Everything handed over, but the line has not carried it yet: no new frame.
  PresentFrame(line.term, true);
  EXPECT_EQ(fossil.sent, first);
  fossil.transmit_empty = true;
  const std::string latest = line.DiffNow();
  EXPECT_EQ(latest, "\x1B[5;10HMat");  // the unchanged "a" costs less than a position
  for (int pass = 0; pass < 4; ++pass) PresentFrame(line.term, true);
  EXPECT_EQ(fossil.sent, first + latest);
  // Every request 19h was handed what was left, from where the last one stopped.
  for (const FossilRegisters& r : fossil.requests) {
    if (HighByte(r.ax) == 0x19) {
      EXPECT_GT(r.cx, 0u);
    }
  }
}

// Keys already waiting are acted on before the next frame goes out; a wait's pass
// (WaitMs) sends it all the same.
TEST(PresentFrame, AWaitingKeyHoldsTheFrameBack) {
  Line line;
  line.Draw(10, "Games");
  line.platform.fossil.received.push_back('2');
  PresentFrame(line.term, true);
  line.platform.keys.push_back('8');
  line.platform.fossil.received.clear();
  PresentFrame(line.term, true);
  EXPECT_TRUE(line.platform.fossil.sent.empty());
  line.platform.keys.clear();
  line.platform.fossil.received.push_back('2');
  WaitMs(line.term, 5);
  EXPECT_FALSE(line.platform.fossil.sent.empty());
}

// The end of the call: what the line still carries, then the terminal's own colours,
// a clear in them and the cursor home (and shown unless the frame hides it); the
// frame's cells are not drawn. All handed out across waits for room; a lost carrier
// drops the rest at once.
TEST(PresentLastFrame, WhatIsQueuedThenTheTerminalsOwnColoursCleared) {
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden);
    Line line;
    FakeFossil& fossil = line.platform.fossil;
    fossil.block_limit = 5;
    line.Draw(10, "Games");
    const std::string first = line.DiffNow();
    PresentFrame(line.term, false);
    ASSERT_EQ(fossil.sent, first.substr(0, 5));
    fossil.transmit_empty = false;
    line.Draw(10, "Gates");
    line.term.caller.next.cursor_hidden = hidden;
    PresentLastFrame(line.term);
    EXPECT_EQ(fossil.sent, first + "\x1B[0m\x1B[2J\x1B[H" + (hidden ? "" : "\x1B[?25h"));
    EXPECT_TRUE(line.term.caller.queue.empty());
    EXPECT_FALSE(line.term.caller.sent.pen.known);
  }

  Line gone;
  gone.platform.fossil.block_limit = 5;
  gone.Draw(10, "Games");
  gone.platform.fossil.carrier = false;
  PresentLastFrame(gone.term);
  EXPECT_EQ(gone.platform.fossil.sent.size(), 5u);
  EXPECT_TRUE(gone.term.caller.queue.empty());
}

// The release of the driver hands out what is still queued before request 05h drains.
TEST(FossilDeinit, TheQueueGoesFirst) {
  Line line;
  line.platform.fossil.block_limit = 4;
  line.Draw(10, "Games");
  PresentFrame(line.term, false);
  ASSERT_FALSE(line.term.caller.queue.empty());
  FossilDeinit(line.term);
  EXPECT_TRUE(line.term.caller.queue.empty());
  EXPECT_EQ(HighByte(line.platform.fossil.requests.back().ax), 0x05);
  EXPECT_EQ(line.platform.fossil.sent, FrameDiff(SentFrame{}, line.term.caller.next).bytes);
}

}  // namespace
}  // namespace vanto
