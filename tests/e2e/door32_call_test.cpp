// A caller handed over in a DOOR32.SYS (VANTO_PORT0=door32:DOOR32.SYS, the file in the
// door's current directory): a telnet socket is the same call as telnet:<k>, byte for
// byte; a local call runs for the sysop alone.
#include <gtest/gtest.h>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/scripted_call.h"

namespace vanto::e2e {
namespace {

// Records one scripted call over a plain telnet link and again through DOOR32.SYS, for each of
// three endings, and holds the two records against each other: the menu left behind, the bytes on
// the line and the time to the end. The last test plays the Enter script from the sysop's keyboard
// with no caller attached.
TEST(Door32Call, ATelnetSocketInDoor32SysIsTheCallOfTelnetK) {
  for (CallEnd end : {CallEnd::Enter, CallEnd::EscEsc, CallEnd::HangUp}) {
    SCOPED_TRACE(static_cast<int>(end));
    const CallRecord telnet = LinuxTelnetCall(end, false);
    const CallRecord door32 = LinuxTelnetCall(end, true);
    // The floor of 1000 bytes keeps two empty recordings from passing as equal.
    EXPECT_GT(telnet.bytes.size(), 1000u);
    EXPECT_EQ(door32.menu, telnet.menu);
    if (end != CallEnd::HangUp) {
      EXPECT_TRUE(SameCall(door32.bytes, door32.first_key, telnet.bytes, telnet.first_key))
          << door32.bytes.size() << " bytes against " << telnet.bytes.size();
    }
    if (end == CallEnd::HangUp) {
      // Equal menus alone would not show that a hang-up left the MAIN menu in place, so the bytes
      // are checked too.
      EXPECT_EQ(door32.menu, testing::NodeMenuBytes("MAIN"));
      EXPECT_LT(door32.hang_up_to_end, milliseconds{1500});
    } else {
      EXPECT_EQ(MenuCommand(door32.menu, 2), ScriptedCallCommand(end));
    }
  }
}

TEST(Door32Call, ALocalCallRunsForTheSysopAlone) {
  E2eBbs fixture;
  ScriptedCallBbs(fixture.bbs);
  // Set by hand, because DoorSession fills in a port only when the link is not None. Port 1 goes
  // with VANTO_PORT0.
  fixture.bbs.modem_port = 1;
  fixture.bbs.Write();
  testing::WriteText(fixture.bbs.NodeDir() / "DOOR32.SYS", "0\r\n0\r\nThe BBS\r\n");
  SessionOptions options;
  options.link = CallerLink::None;
  // The installation is already written above, so the session must not write it again.
  options.write_installation = false;
  options.environment["VANTO_PORT0"] = "door32:DOOR32.SYS";
  DoorSession door(fixture.bbs, options);
  std::string awaited;
  const bool played = PlayScriptedCall(
      ScriptedCallKeys(CallEnd::Enter), [&](const std::string& keys) { door.SendSysop(keys); },
      [&](const std::function<bool()>& shows) { return door.WaitUntil(shows); }, door.Sysop(), awaited);
  EXPECT_TRUE(played) << "waited for " << awaited << "\n" << door.Dump();
  ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
  EXPECT_EQ(MenuCommand(testing::ReadBytes(fixture.bbs.NodeMenu()), 2), "FILEMENU /FG=2 /F=3");
  EXPECT_EQ(door.Stderr(), "");
}

}  // namespace
}  // namespace vanto::e2e
