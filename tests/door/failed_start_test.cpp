// A start-up that fails takes the previous caller's pick out of the node menu.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "door/failed_start.h"
#include "door/selection_fixture.h"
#include "records/menu_records.h"

namespace vanto::testing {
namespace {

TEST(FailedStart, AreaSwitchesTakenOut) {
  const struct {
    std::string command, kept;
  } cases[] = {
      {"FILEMENU /FG=3 /F=42", "FILEMENU"},
      {"MSGMENU /MG=3 /M=42", "MSGMENU"},
      {"FILEMENU /F=42", "FILEMENU"},
      {"filemenu /fg=3 /f=42", "filemenu"},
      {"FILEMENU /FG=3 /NOCLS /F=42", "FILEMENU /NOCLS"},
      {"FILEMENU  /F=1 X", "FILEMENU X"},
      {"/F=1", ""},
      {"MAIN", "MAIN"},
      {"FILEMENU /FX=1 /FGROUP", "FILEMENU /FX=1 /FGROUP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(WithoutAreaSwitches(c.command), c.kept);
  }
}

Bytes MenuWithCommand(const std::string& command, size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  bytes[kMenuRecordSize] = 1;
  bytes[kMenuRecordSize + kMenuDataOffset] = static_cast<uint8_t>(command.size());
  std::copy(command.begin(), command.end(), bytes.begin() + kMenuRecordSize + kMenuDataOffset + 1);
  return bytes;
}

// Where no temporary file can be made beside the menu, record 2 is rewritten where it
// lies, and the file keeps its length.
TEST(FailedStart, WithoutATemporaryFileRecordTwoIsRewrittenInPlace) {
  FakePlatform platform;
  platform.SetReplaceFault(
      [](ReplaceStep step) { return step == ReplaceStep::CreateTemporary ? EACCES : 0; });
  SelectionDoor s(platform);
  s.door.NodeMenuKnown = true;
  s.WriteMenu(MenuWithCommand("FILEMENU /FG=3 /F=42", 1500));
  ForgetPreviousPick(s.door);
  Bytes expected = MenuWithCommand("FILEMENU /FG=3 /F=42", 1500);
  expected[kMenuRecordSize + kMenuDataOffset] = 8;  // "FILEMENU", the old tail behind it
  EXPECT_EQ(ReadBytes(s.MenuFile()), expected);
  EXPECT_EQ(platform.standard_error,
            std::vector<std::string>{
                "vanto: the start-up failed, so record 2 of " + s.MenuFile() +
                " no longer names the previous pick, \"FILEMENU /FG=3 /F=42\", but \"FILEMENU\", "
                "without its area switches (not this caller's own area: the door stopped "
                "before it read VANTO.CFG) (rewritten in place: no temporary file can be made in " +
                s.temp.path().string() + " as user bbs (Permission denied))"});
}

// Nothing to forget: a menu as vanto-menu sets it up, a file without a whole record 2,
// a start-up that stopped before the node menu was known.
TEST(FailedStart, NothingToForgetLeavesTheMenuAlone) {
  const struct {
    const char* name;
    Bytes menu;
    bool known;
  } cases[] = {
      {"no area in record 2", MenuWithCommand("MAIN", 928), true},
      {"record 2 not whole", MenuWithCommand("FILEMENU /F=1", 927), true},
      {"node menu not known", MenuWithCommand("FILEMENU /F=1", 928), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    SelectionDoor s(platform);
    s.door.NodeMenuKnown = c.known;
    s.WriteMenu(c.menu);
    ForgetPreviousPick(s.door);
    EXPECT_EQ(ReadBytes(s.MenuFile()), c.menu);
    EXPECT_TRUE(platform.standard_error.empty());
  }
}

}  // namespace
}  // namespace vanto::testing
