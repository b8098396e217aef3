// The hand-back's two forms as a BBS on Linux meets them: the door on the caller's pty
// over standard I/O, VANTO_HANDBACK in its environment, and the node menu read back
// byte for byte when it has ended.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"

namespace vanto::e2e {
namespace {

// The old menu with record 2 made a goto that carries the command; every other byte kept.
testing::Bytes Handed(testing::Bytes menu, const std::string& command) {
  menu.resize(2 * kMenuRecord, 0);
  menu[kMenuRecord] = 1;
  menu[kMenuRecord + kMenuCommandAt] = static_cast<uint8_t>(command.size());
  for (size_t i = 0; i < command.size(); ++i)
    menu[kMenuRecord + kMenuCommandAt + 1 + i] = static_cast<uint8_t>(command[i]);
  return menu;
}

struct FormCase {
  const char* name;
  std::optional<std::string> setting;  // VANTO_HANDBACK
  std::vector<std::string> arguments;
  std::string keys;     // after the panes are up
  std::string command;  // record 2's command afterwards
  std::string stderr_text;
};

TEST(HandBackForm, TheMenuNamesWhatTheSettingAsks) {
  const std::vector<FormCase> cases = {
      // Down to the second group, into its areas, down to the second of them.
      {"area alone, an area chosen", "area", {"1"}, "\x1B[B\r\x1B[B\r", "FILEMENU /F=3", ""},
      {"area alone, ESC ESC in message areas", "area", {"1", "M"}, "\x1B\x1B", "MSGMENU /M=5",
       ""},
      {"group and area by name", "group-area", {"1"}, "\x1B[B\r\x1B[B\r",
       "FILEMENU /FG=2 /F=3", ""},
      {"an unknown value", "areaonly", {"1"}, "\x1B\x1B", "FILEMENU /FG=1 /F=1",
       "vanto: VANTO_HANDBACK=\"areaonly\" is neither \"group-area\" nor \"area\"; "
       "the hand-back names group and area\n"},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    fixture.bbs.file_groups = {{"General files"}, {"Games"}};
    fixture.bbs.file_areas = {{"Uploads", {1, 0, 0, 0}}, {"Doom", {2, 0, 0, 0}},
                              {"Quake", {2, 0, 0, 0}}};
    fixture.bbs.caller.MessageGroup = 4;
    fixture.bbs.caller.MessageArea = 5;
    fixture.bbs.modem_port = 1;
    fixture.bbs.Write();
    const testing::Bytes menu_before = testing::ReadBytes(fixture.bbs.NodeMenu());
    SessionOptions options;
    options.link = CallerLink::StdioPty;
    options.write_installation = false;
    options.arguments = c.arguments;
    if (c.setting) options.environment["VANTO_HANDBACK"] = *c.setting;
    DoorSession door(fixture.bbs, options);

    const char* marker = c.arguments.size() > 1 ? "General messages" : "Uploads";
    ASSERT_TRUE(door.WaitFor(Side::Caller, marker)) << door.Dump();
    door.SendCaller(c.keys);
    ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
    const testing::Bytes menu = testing::ReadBytes(fixture.bbs.NodeMenu());
    EXPECT_EQ(MenuCommand(menu, 2), c.command);
    EXPECT_EQ(menu, Handed(menu_before, c.command));
    EXPECT_EQ(door.Stderr(), c.stderr_text);
  }
}

}  // namespace
}  // namespace vanto::e2e
