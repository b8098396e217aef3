// The exact bytes on the caller's line: nothing but the door's drawing operations, in
// order, with no byte translated or added.
#include <gtest/gtest.h>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/expected_line.h"

namespace vanto::e2e {
namespace {

TEST(CallerLine, AWholeVisitByteForByte) {
  E2eBbs fixture;
  DoorSession door(fixture.bbs);
  ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
  ASSERT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
  CallerColourTrail colours;
  const std::string opening = OpeningBytes({"General files"}, {"Uploads"}, colours);
  ASSERT_TRUE(door.WaitForByteCount(opening.size())) << Escaped(door.RawBytesReceived());
  // The screen preparation's clear comes first, then the banner sweeps.
  const std::string first = "\x1B[2J\x1B[2J\x1B[13;30H";
  EXPECT_EQ(Escaped(door.RawBytesReceived().substr(0, first.size())), Escaped(first));
  EXPECT_EQ(Escaped(door.RawBytesReceived()), Escaped(opening));

  door.SendCaller("\x1B\x1B");
  ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
  // The exit sequence sets light grey locally only; the caller gets the last clear.
  EXPECT_EQ(Escaped(door.RawBytesReceived()), Escaped(opening + ClearBytes()));
}

TEST(CallerLine, AGroupChangeRedrawsBothPanesAndNothingElse) {
  E2eBbs fixture;
  fixture.bbs.file_groups = {{"General files"}, {"Games"}};
  fixture.bbs.file_areas = {
      {"Uploads", {1, 0, 0, 0}}, {"Doom", {2, 0, 0, 0}}, {"Quake", {2, 0, 0, 0}}};
  DoorSession door(fixture.bbs);
  CallerColourTrail colours;
  const std::string opening = OpeningBytes({"General files", "Games"}, {"Uploads"}, colours);
  ASSERT_TRUE(door.WaitForByteCount(opening.size())) << Escaped(door.RawBytesReceived());
  ASSERT_EQ(Escaped(door.RawBytesReceived()), Escaped(opening));

  door.SendCaller("\x1B[B");
  std::string move = PaneBytes(colours, 2, 3, 10, {"General files", "Games"}, 2, kNormalAttribute);
  move += PaneBytes(colours, 40, 3, 10, {"Doom", "Quake"}, 0, kInactiveAttribute);
  EXPECT_TRUE(door.WaitForByteCount((opening + move).size())) << Escaped(door.RawBytesReceived());

  door.SendCaller("\x1B\x1B");
  ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
  EXPECT_EQ(Escaped(door.RawBytesReceived()), Escaped(opening + move + ClearBytes()));
}

}  // namespace
}  // namespace vanto::e2e
