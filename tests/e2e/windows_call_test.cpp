// The Windows door under wine, for each build VANTO_WINDOWS_BUILDS names (see
// scripts/windows_e2e.sh): started by the stand-in BBS with the caller's telnet socket
// in DOOR32.SYS, it gives the caller the Linux door's bytes for the same installation
// and keys (from the first key on when the intro arrived in other steps: SameCall),
// writes the same node menu, ends within 1.5 s of a hang-up, and leaves the line to the
// BBS, which goes on on it after the door with its own event registration as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/scripted_call.h"
#include "e2e/wine_call.h"

namespace vanto::e2e {
namespace {

const char* EndName(CallEnd end) {
  switch (end) {
    case CallEnd::Enter: return "Enter";
    case CallEnd::EscEsc: return "Esc Esc";
    case CallEnd::HangUp: return "hang-up";
  }
  return "";
}

TEST(WindowsCall, TheDoorUnderWineIsTheLinuxDoorsCall) {
  const std::vector<WindowsBuild> builds = WindowsBuildsToTest();
  if (builds.empty()) GTEST_SKIP() << "VANTO_WINDOWS_BUILDS names no Windows build";
  for (const WindowsBuild& build : builds) {
    for (const char* program : {"vanto.exe", "standin-bbs.exe"})
      ASSERT_TRUE(std::filesystem::exists(build.directory / program)) << build.directory / program;
  }
  for (CallEnd end : {CallEnd::Enter, CallEnd::EscEsc, CallEnd::HangUp}) {
    SCOPED_TRACE(EndName(end));
    const CallRecord reference = LinuxTelnetCall(end, true);
    for (const WindowsBuild& build : builds) {
      SCOPED_TRACE(build.directory.string());
      E2eBbs fixture;
      ScriptedCallBbs(fixture.bbs);
      fixture.bbs.modem_port = 1;
      fixture.bbs.Write();
      const std::filesystem::path door = InstallWindowsDoor(fixture.bbs, build);

      WineCall call(build, door, fixture.bbs.NodeDir(),
                    {{"RA", WineDrivePath(fixture.bbs.RaDir())}, {"VANTO_PORT0", "door32:DOOR32.SYS"}});
      ASSERT_TRUE(call.Connected()) << call.Dump();
      std::string awaited;
      size_t first_key = 0;
      bool first = true;
      const bool played = PlayScriptedCall(
          ScriptedCallKeys(end),
          [&](const std::string& keys) {
            if (std::exchange(first, false)) first_key = call.RawBytes().size();
            call.Send(keys);
          },
          [&](const std::function<bool()>& shows) { return call.WaitUntil(shows); }, call.Caller(), awaited);
      if (!played) {
        ADD_FAILURE() << "waited for " << awaited << "\n" << call.Dump();
        continue;
      }
      const WineCall::Clock::time_point hang_up = WineCall::Clock::now();
      if (end == CallEnd::HangUp) {
        call.HangUp();
      } else {
        // The BBS's own registration on its socket still wakes it after the door.
        ASSERT_TRUE(call.WaitUntil([&] { return call.ReportTime("line sent").has_value(); })) << call.Dump();
        call.Send("k");
      }
      ASSERT_EQ(call.WaitExit(), 0) << call.Dump();
      const testing::Bytes menu = testing::ReadBytes(fixture.bbs.NodeMenu());
      EXPECT_TRUE(menu == reference.menu)
          << MenuCommand(menu, 2) << " against the Linux door's " << MenuCommand(reference.menu, 2);

      const std::optional<WineCall::Clock::time_point> ended = call.ReportTime("door ended 0");
      ASSERT_TRUE(ended) << call.Dump();
      if (end == CallEnd::HangUp) {
        EXPECT_LT(*ended - hang_up, std::chrono::milliseconds{1500}) << call.Dump();
        continue;
      }
      // The BBS's line comes after everything the door sent, on the same socket.
      EXPECT_TRUE(call.ReportTime("line sent")) << call.Dump();
      EXPECT_TRUE(call.ReportTime("key seen")) << call.Dump();
      const std::string& bytes = call.RawBytes();
      ASSERT_TRUE(bytes.ends_with(kStandInLine)) << call.Dump();
      // The Windows door follows its frames with timing marks, the Linux door counts the
      // socket's unsent bytes instead: every other byte is the same.
      const std::string door_bytes = WithoutTimingMarks(bytes.substr(0, bytes.size() - kStandInLine.size()));
      first_key = WithoutTimingMarks(bytes.substr(0, first_key)).size();
      EXPECT_TRUE(SameCall(door_bytes, first_key, reference.bytes, reference.first_key))
          << door_bytes.size() << " bytes against the Linux door's " << reference.bytes.size() << "\n"
          << call.Dump();
    }
  }
}

// The door as the Windows zip ships it, unpacked and set up by its README.txt's own
// commands (scripts/windows_readme_walk.sh names the directories): the BBS's door entry
// "VANTO.BAT *N M" gives the caller the message areas, and the batch file's settings
// hand back the area alone, as EleBBS needs.
TEST(WindowsCall, TheZipsBatchFileHandsBackAMessageArea) {
  const char* door = std::getenv("VANTO_WINDOWS_DOOR");  // the unpacked zip, a host path
  const char* node = std::getenv("VANTO_WINDOWS_NODE");  // the demo BBS's node directory
  const char* ra = std::getenv("VANTO_WINDOWS_RA");      // RA as README.txt sets it
  const std::vector<WindowsBuild> builds = WindowsBuildsToTest();
  if (door == nullptr || node == nullptr || ra == nullptr || builds.empty()) {
    GTEST_SKIP() << "VANTO_WINDOWS_DOOR, VANTO_WINDOWS_NODE, VANTO_WINDOWS_RA or VANTO_WINDOWS_BUILDS unset";
  }
  const std::filesystem::path menu = std::filesystem::path(node).parent_path() / "RA" / "MENUS" / "VANTO-1.MNU";
  const testing::Bytes before = testing::ReadBytes(menu);
  WineCall call(builds.front(), std::filesystem::path(door) / "VANTO.BAT", node, {{"RA", ra}}, {"1", "M"});
  ASSERT_TRUE(call.Connected()) << call.Dump();
  // The message groups of the demo BBS, the caller in the first one.
  ASSERT_TRUE(call.WaitUntil([&] { return call.Caller().Contains("Local chat"); })) << call.Dump();
  EXPECT_FALSE(call.Caller().Contains("Utilities")) << "file groups, not message groups";
  // Into the group's areas, the second one, and pick it.
  call.Send("\r\x1B[B\r");
  ASSERT_EQ(call.WaitExit(), 0) << call.Dump();
  const testing::Bytes after = testing::ReadBytes(menu);
  EXPECT_EQ(MenuCommand(after, 2), "MSGMENU /M=2") << "before: " << MenuCommand(before, 2) << "\n" << call.Dump();
  EXPECT_TRUE(call.ReportTime("line sent")) << call.Dump();
}

}  // namespace
}  // namespace vanto::e2e
