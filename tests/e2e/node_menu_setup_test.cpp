// A BBS set up as a sysop without RA's menu editor sets it up: vanto-menu writes the node
// menu, the real door hands the caller back through it, and vanto-menu --check reads the
// second record as the BBS will.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "records/menu_records.h"
#include "support/process_runner.h"

namespace vanto::e2e {
namespace {

namespace fs = std::filesystem;

testing::ProcessResult RunMenuProgram(const testing::RaInstallation& bbs,
                                      std::vector<std::string> arguments) {
  testing::ProcessSpec process;
  process.program = fs::path(VANTO_BINARY_DIR) / "vanto-menu";
  process.arguments = std::move(arguments);
  process.environment = {{"PATH", "/usr/bin:/bin"}, {"RA", bbs.RaDir().string()}};
  process.directory = bbs.root;
  return testing::RunProcess(process);
}

// The menu after the hand-back: as vanto-menu wrote it but for record 2's data field,
// which holds the door's command.
void ExpectHandedBack(const testing::Bytes& menu, const std::string& command) {
  const testing::Bytes written = NodeMenuRecords("MAIN");
  ASSERT_EQ(menu.size(), written.size());
  const size_t data_begin = kMenuRecord + kMenuCommandAt;
  const size_t data_end = data_begin + 1 + 135;
  for (size_t i = 0; i < menu.size(); ++i) {
    if (i >= data_begin && i < data_end) continue;
    ASSERT_EQ(menu[i], written[i]) << "byte " << i;
  }
  EXPECT_EQ(MenuCommand(menu, 2), command);
}

struct SetupCase {
  const char* name;
  std::vector<std::string> menu_options;   // for vanto-menu, before the node
  std::string handback;                    // VANTO_HANDBACK; empty: unset
  std::string file_name;                   // the node menu in the menu directory
  std::string keys;
  std::string command;
};

TEST(NodeMenuSetup, TheDoorHandsBackThroughTheMenuTheProgramWrote) {
  const std::vector<SetupCase> cases = {
      {"RA's names and form", {}, "", "VANTO-1.MNU", "\x1B\x1B", "FILEMENU /FG=1 /F=1"},
      // A host that looks for lower-case names and takes the group from the area.
      {"lower case, area alone", {"--lower-case"}, "area", "vanto-1.mnu", "\x1B[B\r\x1B[B\r",
       "FILEMENU /F=3"},
  };
  for (const SetupCase& c : cases) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    fixture.bbs.file_groups = {{"General files"}, {"Games"}};
    fixture.bbs.file_areas = {{"Uploads", {1, 0, 0, 0}}, {"Doom", {2, 0, 0, 0}},
                              {"Quake", {2, 0, 0, 0}}};
    fixture.bbs.modem_port = 1;
    fixture.bbs.Write();
    fs::remove(fixture.bbs.NodeMenu());
    if (c.file_name == "vanto-1.mnu") {  // such a host's own menus are in lower case too
      for (const char* menu : {"FILEMENU", "MSGMENU"}) {
        std::string lower = menu;
        for (char& ch : lower) ch = static_cast<char>(ch - 'A' + 'a');
        fs::rename(fixture.bbs.MenuDir() / (std::string(menu) + ".MNU"),
                   fixture.bbs.MenuDir() / (lower + ".mnu"));
      }
    }
    std::vector<std::string> arguments = c.menu_options;
    arguments.push_back("1");
    testing::ProcessResult written = RunMenuProgram(fixture.bbs, arguments);
    ASSERT_EQ(written.status, 0) << written.err;

    SessionOptions options;
    options.link = CallerLink::StdioPty;
    options.write_installation = false;
    if (!c.handback.empty()) options.environment["VANTO_HANDBACK"] = c.handback;
    DoorSession door(fixture.bbs, options);
    ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
    door.SendCaller(c.keys);
    ASSERT_EQ(door.WaitExit(), 0) << door.Dump();

    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(fixture.bbs.MenuDir()))
      if (entry.path().filename().string().starts_with("vanto-") ||
          entry.path().filename().string().starts_with("VANTO-"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{c.file_name}) << "the door keeps the spelling";
    ExpectHandedBack(testing::ReadBytes(fixture.bbs.MenuDir() / c.file_name), c.command);

    arguments.insert(arguments.begin(), {"--check", "--door", fixture.bbs.HomeDir().string()});
    testing::ProcessResult checked = RunMenuProgram(fixture.bbs, arguments);
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_NE(checked.out.find(c.file_name + ": ok, record 2: type 1 (goto menu), data \"" +
                               c.command + "\"\n"),
              std::string::npos)
        << checked.out;
  }
}

}  // namespace
}  // namespace vanto::e2e
