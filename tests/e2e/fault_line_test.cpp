// The caller's line going away at any point of the door's output: closed or reset in
// the middle of the banner, in the middle of redraws, or while the door waits. Every
// such loss is a lost carrier: the message, status 0, the node's menu untouched and the
// sysop's terminal given back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/expected_line.h"
#include "e2e/fault_checks.h"

namespace vanto::e2e {
namespace {

enum class Cut { Close, Reset };
enum class When { AfterBytes, MidRedraw, Idle };

struct LineCase {
  std::string name;
  CallerLink link;
  Cut cut;
  When when;
  size_t bytes = 0;  // AfterBytes: how much of the opening the caller reads first
};

// Eight groups of eight areas, so that a move between groups redraws both full panes.
void FullPanes(testing::RaInstallation& bbs) {
  bbs.file_groups.clear();
  bbs.file_areas.clear();
  for (uint16_t g = 1; g <= 8; ++g) {
    bbs.file_groups.push_back({"Group " + std::to_string(g)});
    for (int a = 1; a <= 8; ++a)
      bbs.file_areas.push_back({"Area " + std::to_string(g) + "." + std::to_string(a), {g, 0, 0, 0}});
  }
}

std::vector<LineCase> Cases() {
  const size_t banner = IntroByteCount();
  std::vector<LineCase> cases;
  const std::vector<std::pair<const char*, CallerLink>> links = {
      {"socket", CallerLink::Socket}, {"tcp", CallerLink::Tcp}, {"pty", CallerLink::Pty},
      {"telnet", CallerLink::Telnet}};
  for (const auto& [link_name, link] : links) {
    for (Cut cut : {Cut::Close, Cut::Reset}) {
      if (link == CallerLink::Pty && cut == Cut::Reset) continue;  // a pty only closes
      const std::string prefix = std::string(link_name) + (cut == Cut::Close ? " closed" : " reset");
      for (size_t n : {size_t{1}, size_t{40}, size_t{300}, banner / 2, banner - 30, banner + 200})
        cases.push_back({prefix + " after " + std::to_string(n) + " bytes", link, cut,
                         When::AfterBytes, n});
      cases.push_back({prefix + " mid-redraw", link, cut, When::MidRedraw});
      cases.push_back({prefix + " while idle", link, cut, When::Idle});
    }
  }
  return cases;
}

TEST(FaultLine, ALostLineAtAnyPointIsALostCarrier) {
  RunSideBySide(Cases(), [](const LineCase& c) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    FullPanes(fixture.bbs);
    SessionOptions options;
    options.link = c.link;
    DoorSession door(fixture.bbs, options);
    const testing::Bytes menu_before = testing::ReadBytes(fixture.bbs.NodeMenu());
    switch (c.when) {
      case When::AfterBytes:
        // Counted in the caller's data: telnet's negotiation comes before the door has
        // seen the carrier, and a line gone by then leaves a door for the sysop alone.
        ASSERT_TRUE(door.WaitUntil([&] { return door.CallerData().size() >= c.bytes; }))
            << door.Dump();
        break;
      case When::MidRedraw:
        ASSERT_TRUE(door.WaitFor(Side::Caller, "Area 1.8")) << door.Dump();
        // A run of group changes, each redrawing both panes; the line goes while the
        // door is still working through them.
        for (int i = 0; i < 6; ++i) door.SendCaller("\x1B[B\x1B[A\x1B[B");
        break;
      case When::Idle:
        ASSERT_TRUE(door.WaitFor(Side::Caller, "Area 1.8")) << door.Dump();
        ASSERT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
        break;
    }
    const Clock::time_point cut = Clock::now();
    if (c.cut == Cut::Close)
      door.Hangup();
    else
      door.Reset();
    ASSERT_EQ(door.WaitExit(milliseconds{6000}), 0) << door.Dump();
    // The banner runs to its end before the loop looks at the carrier; then the door
    // pauses a second after its message.
    const auto took = std::chrono::duration_cast<milliseconds>(door.ExitTime() - cut);
    EXPECT_LE(took.count(), c.when == When::AfterBytes ? 3500 : 2500);
    EXPECT_NE(door.Stderr().find(kCarrierLost), std::string::npos) << door.Dump();
    EXPECT_EQ(ClassifyMenu(menu_before, testing::ReadBytes(fixture.bbs.NodeMenu()), ""),
              MenuOutcome::Untouched);
    ExpectHostTerminalRestored(door);
  });
}

// A caller who is gone before the door has set up the line: the door finds no carrier
// and runs for the sysop alone, who leaves it with ESC ESC; if the line was set up
// first, it is an ordinary lost carrier.
TEST(FaultLine, ACallerGoneBeforeTheLineIsSetUpLeavesTheDoorToTheSysop) {
  E2eBbs fixture;
  DoorSession door(fixture.bbs);
  door.Hangup();
  const testing::Bytes menu_before = testing::ReadBytes(fixture.bbs.NodeMenu());
  ASSERT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
  if (door.WaitExit(milliseconds{2500}).has_value()) {
    EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
    EXPECT_NE(door.Stderr().find(kCarrierLost), std::string::npos) << door.Dump();
    EXPECT_EQ(testing::ReadBytes(fixture.bbs.NodeMenu()), menu_before);
  } else {
    EXPECT_EQ(door.RawBytesReceived(), "") << "nothing goes to a line without carrier";
    door.SendSysop("\x1B");
    door.WaitUntil([] { return false; }, milliseconds{150});  // a lone Esc, then another
    door.SendSysop("\x1B");
    ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
    EXPECT_EQ(ClassifyMenu(menu_before, testing::ReadBytes(fixture.bbs.NodeMenu()),
                           "FILEMENU /FG=1 /F=1"),
              MenuOutcome::Rewritten);
  }
  ExpectHostTerminalRestored(door);
}

// The same caller, gone before the line was set up, and then the BBS's SIGHUP: a run
// that never saw carrier has no remote side, so the hang-up ends it like SIGTERM
// instead of dropping a carrier the door no longer looks at.
TEST(FaultLine, AHangUpEndsARunThatNeverSawCarrier) {
  E2eBbs fixture;
  DoorSession door(fixture.bbs);
  door.Hangup();
  const testing::Bytes menu_before = testing::ReadBytes(fixture.bbs.NodeMenu());
  ASSERT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
  std::optional<int> early = door.WaitExit(milliseconds{2500});
  if (early.has_value()) {
    // The line was set up before the caller left: an ordinary lost carrier.
    EXPECT_EQ(*early, 0) << door.Dump();
  } else {
    door.Signal(SIGHUP);
    EXPECT_EQ(door.WaitExit(), 128 + SIGHUP) << door.Dump();
  }
  EXPECT_EQ(testing::ReadBytes(fixture.bbs.NodeMenu()), menu_before);
  ExpectHostTerminalRestored(door);
}

}  // namespace
}  // namespace vanto::e2e
