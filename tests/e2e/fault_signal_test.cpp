// SIGHUP, SIGTERM and SIGINT reaching the door at any moment of its life: while it
// starts, while the banner runs, while it waits for a key and right at the hand-back.
// Termination requests end it with 128 + the signal, and once the caller's state is read
// hand back the caller's own area as ESC ESC would; a hang-up with a caller is a lost
// carrier (status 0) that hands nothing back, without one it ends like SIGTERM. In every
// case the sysop's terminal comes back and the node's menu is whole.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <optional>
#include <vector>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/expected_line.h"
#include "e2e/fault_checks.h"

namespace vanto::e2e {
namespace {

const std::string kCommand = "FILEMENU /FG=1 /F=1";

const char* SignalName(int signal_number) {
  switch (signal_number) {
    case SIGHUP: return "SIGHUP";
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
  }
  return "?";
}

// A catalogue large enough that reading and filtering it takes the door a few
// milliseconds, so that a signal sent soon after the start lands inside start-up.
void LargeCatalogue(testing::RaInstallation& bbs) {
  bbs.file_groups.clear();
  for (int g = 1; g <= 255; ++g) bbs.file_groups.push_back({"Group " + std::to_string(g)});
  bbs.file_areas.clear();
  for (int a = 1; a <= 2048; ++a)
    bbs.file_areas.push_back({"Area " + std::to_string(a), {static_cast<uint16_t>(1 + a % 255), 0, 0, 0}});
}

struct Ended {
  std::optional<int> status;
  MenuOutcome menu;
  bool carrier_message;
};

Ended Finish(DoorSession& door, const testing::Bytes& menu_before, const testing::RaInstallation& bbs) {
  Ended ended{door.WaitExit(milliseconds{8000}), MenuOutcome::Broken, false};
  ended.menu = ClassifyMenu(menu_before, testing::ReadBytes(bbs.NodeMenu()), kCommand);
  ended.carrier_message = door.Stderr().find(kCarrierLost) != std::string::npos;
  return ended;
}

enum class Stage { StartUp, MidBanner, Idle };

struct StageCase {
  std::string name;
  int signal_number;
  bool remote;       // a caller on a socket, else a local session
  Stage stage;
  int delay_us;      // start-up: how long after the start
  double banner_part;  // mid-banner: how much of the screen preparation the caller has read
};

std::vector<StageCase> StageCases() {
  struct Point {
    const char* name;
    Stage stage;
    int delay_us;
    double banner_part;
  };
  const std::vector<Point> points = {
      {"start-up, at once", Stage::StartUp, 0, 0},
      {"start-up, after 2 ms", Stage::StartUp, 2000, 0},
      {"start-up, after 10 ms", Stage::StartUp, 10000, 0},
      {"start-up, after 20 ms", Stage::StartUp, 20000, 0},
      {"start-up, after 30 ms", Stage::StartUp, 30000, 0},
      {"banner, a tenth in", Stage::MidBanner, 0, 0.1},
      {"banner, half-way", Stage::MidBanner, 0, 0.5},
      {"banner, near its end", Stage::MidBanner, 0, 0.95},
      {"idle in the loop", Stage::Idle, 0, 0},
  };
  std::vector<StageCase> cases;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP})
    for (bool remote : {true, false})
      for (const Point& p : points) {
        if (!remote && p.stage == Stage::MidBanner) continue;  // no line to count bytes on
        cases.push_back({std::string(SignalName(signal_number)) + ", " + p.name +
                             (remote ? ", caller on a socket" : ", local"),
                         signal_number, remote, p.stage, p.delay_us, p.banner_part});
      }
  return cases;
}

TEST(FaultSignals, TerminationRequestsEndTheDoorWithTheirStatusAtEveryStage) {
  const size_t banner = IntroByteCount();
  RunSideBySide(StageCases(), [banner](const StageCase& c) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    if (c.stage == Stage::StartUp) LargeCatalogue(fixture.bbs);
    SessionOptions options;
    options.link = c.remote ? CallerLink::Socket : CallerLink::None;
    DoorSession door(fixture.bbs, options);
    const testing::Bytes menu_before = testing::ReadBytes(fixture.bbs.NodeMenu());
    switch (c.stage) {
      case Stage::StartUp:
        std::this_thread::sleep_for(std::chrono::microseconds(c.delay_us));
        break;
      case Stage::MidBanner:
        ASSERT_TRUE(door.WaitForByteCount(
            static_cast<size_t>(static_cast<double>(banner) * c.banner_part)))
            << door.Dump();
        break;
      case Stage::Idle:
        ASSERT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
        if (c.remote) {
          ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
        }
        break;
    }
    door.Signal(c.signal_number);
    Ended ended = Finish(door, menu_before, fixture.bbs);
    ASSERT_TRUE(ended.status.has_value()) << door.Dump();
    // A termination request once the caller's state is read hands back this caller's
    // own area, as ESC ESC would; one that ends the start-up, and a hang-up, nothing
    // (the node menu names no earlier pick to take out).
    const bool hands_back = c.signal_number != SIGHUP && c.stage != Stage::StartUp;
    if (hands_back) {
      EXPECT_EQ(ended.menu, MenuOutcome::Rewritten) << door.Dump();
    } else if (c.signal_number == SIGHUP) {
      EXPECT_EQ(ended.menu, MenuOutcome::Untouched) << door.Dump();
    } else {
      EXPECT_NE(ended.menu, MenuOutcome::Broken) << door.Dump();
    }
    if (c.signal_number == SIGHUP && c.remote && c.stage != Stage::StartUp) {
      EXPECT_EQ(*ended.status, 0) << door.Dump();
      EXPECT_TRUE(ended.carrier_message) << door.Dump();
    } else if (c.signal_number == SIGHUP && c.remote) {
      // Before the line is set up a hang-up ends the door like SIGTERM; once it is, the
      // hang-up is a lost carrier.
      if (*ended.status == 0)
        EXPECT_TRUE(ended.carrier_message) << door.Dump();
      else
        EXPECT_EQ(*ended.status, 128 + SIGHUP) << door.Dump();
    } else {
      EXPECT_EQ(*ended.status, 128 + c.signal_number) << door.Dump();
      EXPECT_FALSE(ended.carrier_message) << door.Dump();
    }
    ExpectHostTerminalRestored(door);
  });
}

struct HandBackCase {
  std::string name;
  int signal_number;
  int delay_us;  // after ESC ESC was sent
};

// ESC ESC and the signal arrive together: the door hands back whole, by the key or by
// the termination request, or ends by a hang-up with the menu untouched (a lost
// carrier); never a menu half written.
TEST(FaultSignals, ASignalAtTheHandBackLeavesTheMenuWholeOrUntouched) {
  std::vector<HandBackCase> cases;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP})
    for (int delay_us : {0, 0, 100, 300, 600, 1000, 2000, 4000})
      cases.push_back({std::string(SignalName(signal_number)) + " " + std::to_string(delay_us) +
                           " us after ESC ESC",
                       signal_number, delay_us});
  RunSideBySide(cases, [](const HandBackCase& c) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    DoorSession door(fixture.bbs);
    ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
    ASSERT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
    const testing::Bytes menu_before = testing::ReadBytes(fixture.bbs.NodeMenu());
    door.SendCaller("\x1B\x1B");
    if (c.delay_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(c.delay_us));
    door.Signal(c.signal_number);
    Ended ended = Finish(door, menu_before, fixture.bbs);
    ASSERT_TRUE(ended.status.has_value()) << door.Dump();
    if (ended.menu == MenuOutcome::Rewritten && c.signal_number != SIGHUP) {
      // ESC ESC and the termination's own hand-back give the same area.
      EXPECT_TRUE(*ended.status == 0 || *ended.status == 128 + c.signal_number) << door.Dump();
    } else if (ended.menu == MenuOutcome::Rewritten) {
      EXPECT_EQ(*ended.status, 0) << "handed back, then ended by the signal\n" << door.Dump();
    } else {
      EXPECT_EQ(ended.menu, MenuOutcome::Untouched) << door.Dump();
      EXPECT_EQ(c.signal_number, SIGHUP) << "a termination request handed nothing back\n"
                                         << door.Dump();
      EXPECT_EQ(*ended.status, 0) << door.Dump();
      EXPECT_TRUE(ended.carrier_message) << door.Dump();
    }
    ExpectHostTerminalRestored(door);
  });
}

// The BBS ends the door while the caller is still on (a time limit, the node shut down):
// the node menu gets this caller's own area, standard error and the call log say so, and
// the status is the signal's. A hang-up is the caller gone: nothing goes back.
TEST(FaultSignals, TheBbsEndingTheDoorHandsBackTheCallersOwnArea) {
  for (int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(SignalName(signal_number));
    E2eBbs fixture;
    fixture.bbs.modem_port = 1;
    fixture.bbs.Write();
    // A previous caller's pick that this caller must not be sent to.
    testing::Bytes before = testing::ReadBytes(fixture.bbs.NodeMenu());
    before = RewrittenMenu(before, "FILEMENU /FG=2 /F=9");
    testing::WriteBytes(fixture.bbs.NodeMenu(), before);
    SessionOptions options;
    const std::filesystem::path log = fixture.bbs.root / "calls.log";
    options.environment["VANTO_LOG"] = log.string();
    options.write_installation = false;
    DoorSession door(fixture.bbs, options);
    ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
    door.Signal(signal_number);
    const std::optional<int> status = door.WaitExit(milliseconds{8000});
    ASSERT_TRUE(status.has_value()) << door.Dump();
    const testing::Bytes after = testing::ReadBytes(fixture.bbs.NodeMenu());
    const testing::Bytes logged = testing::ReadBytes(log);
    const std::string line(logged.begin(), logged.end());
    if (signal_number == SIGHUP) {
      EXPECT_EQ(*status, 0) << door.Dump();
      EXPECT_EQ(after, before) << door.Dump();
      EXPECT_NE(line.find("\" carrier-lost "), std::string::npos) << line;
      continue;
    }
    EXPECT_EQ(*status, 128 + SIGTERM) << door.Dump();
    EXPECT_EQ(after, RewrittenMenu(before, kCommand)) << door.Dump();
    EXPECT_NE(door.Stderr().find("vanto: the door was ended by signal 15, so record 2 of " +
                                 fixture.bbs.NodeMenu().string() +
                                 " names this caller's own area, as ESC ESC would: \"" + kCommand +
                                 "\"\n"),
              std::string::npos)
        << door.Dump();
    EXPECT_NE(line.find("\" signal 15 " + kCommand + " "), std::string::npos) << line;
  }
}

// The sysop's terminal going away counts as a hang-up: with a caller the door takes its
// lost-carrier way out, without one it ends like SIGTERM. Either way nothing is handed
// back, and the caller, if any, is not left with a door that no one can see.
TEST(FaultSignals, TheSysopsTerminalGoingAwayIsAHangUp) {
  struct Case {
    const char* name;
    CallerLink link;
    bool in_banner;
    int status;
  };
  const std::vector<Case> cases = {
      {"caller on a socket, idle", CallerLink::Socket, false, 0},
      {"caller on a socket, in the banner", CallerLink::Socket, true, 0},
      {"local, idle", CallerLink::None, false, 128 + SIGHUP},
  };
  RunSideBySide(cases, [](const Case& c) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    SessionOptions options;
    options.link = c.link;
    DoorSession door(fixture.bbs, options);
    const testing::Bytes menu_before = testing::ReadBytes(fixture.bbs.NodeMenu());
    if (c.in_banner) {
      ASSERT_TRUE(door.WaitForByteCount(300)) << door.Dump();
    } else {
      ASSERT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
    }
    door.CloseSysopTerminal();
    ASSERT_EQ(door.WaitExit(milliseconds{5000}), c.status) << door.Dump();
    EXPECT_EQ(door.Stderr().find(kCarrierLost) != std::string::npos, c.status == 0) << door.Dump();
    EXPECT_EQ(testing::ReadBytes(fixture.bbs.NodeMenu()), menu_before);
  });
}

}  // namespace
}  // namespace vanto::e2e
