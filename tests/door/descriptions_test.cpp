// The descriptions panel: the line reader over a file's bytes, the panel's exact
// output, and which file belongs to the highlighted group or area.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "door/descriptions.h"
#include "door/panes.h"
#include "door/selection_fixture.h"

namespace vanto::testing {
namespace {

std::span<const uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(DescriptionLines, Reader) {
  const std::string long45 = std::string(30, 'a') + std::string(15, 'b');
  struct Case {
    const char* name;
    std::string bytes;
    DescriptionText lines;
  };
  const Case cases[] = {
      {"two lines", "One\r\nTwo\r\n", {"One", "Two", "", "", ""}},
      {"no line end at the end", "One\r\nTwo", {"One", "Two", "", "", ""}},
      {"empty file", "", {"", "", "", "", ""}},
      {"CR without LF", "One\rTwo\r", {"One", "Two", "", "", ""}},
      {"empty lines", "\r\n\r\nThree", {"", "", "Three", "", ""}},
      {"only the LF right after CR is skipped", "A\r\n\nB", {"A", "", "B", "", ""}},
      {"a lone LF ends a line", "A\nB\r\n", {"A", "B", "", "", ""}},
      {"host text file", "One\nTwo\n\nFour\n", {"One", "Two", "", "Four", ""}},
      {"long line cut at 30", long45 + "\r\nNext", {std::string(30, 'a'), "Next", "", "", ""}},
      {"exactly 30", std::string(30, 'x') + "\r\n", {std::string(30, 'x'), "", "", "", ""}},
      {"more than five lines", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", {"1", "2", "3", "4", "5"}},
      {"Ctrl-Z ends the text", "One\r\nT\x1Awo\r\nThree", {"One", "T", "", "", ""}},
      {"Ctrl-Z in the cut part of a line", long45 + "\x1A" "b\r\nNext",
       {std::string(30, 'a'), "", "", "", ""}},
      {"CP437 bytes kept", "\xB0\xB1\xDB\r\n", {"\xB0\xB1\xDB", "", "", "", ""}},
      {"NUL is text", std::string("A\0B", 3), {std::string("A\0B", 3), "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadDescriptionLines(AsBytes(c.bytes)), c.lines);
    // Blocks may end anywhere, also between a CR and its LF.
    DescriptionReader reader;
    for (char byte : c.bytes) reader.Feed(AsBytes(std::string(1, byte)));
    EXPECT_EQ(reader.lines, c.lines);
  }
}

TEST(DescriptionLines, StopsOnceFiveLinesAreRead) {
  DescriptionReader reader;
  reader.Feed(AsBytes("1\r\n2\r\n3\r\n4\r\n"));
  EXPECT_FALSE(reader.done);
  reader.Feed(AsBytes("5\r"));
  EXPECT_TRUE(reader.done);
  reader.Feed(AsBytes("\nmore"));
  EXPECT_EQ(reader.lines[4], "5");
}

class DescriptionsTest : public ::testing::Test {
 protected:
  FakePlatform platform;
  SelectionDoor s{platform};

  void SetUp() override {
    s.door.DescriptionsEnabled = true;
    std::filesystem::create_directory(s.temp.path() / "DESCRIPT");
    s.AddGroup(3, "Three");
    s.AddGroup(5, "Five");
    s.AddArea(17, "Seventeen", 5, false);
    s.door.catalogue.AreaList.back().Groups[1] = 3;
    s.AddArea(18, "Eighteen", 3, false);
    s.AddArea(19, "Everywhere", 9, true);
    s.Select(1);
  }
  void WriteDescription(const std::string& name, const std::string& text) {
    WriteText(s.temp.path() / "DESCRIPT" / name, text);
  }
  std::string Path(const std::string& name) const {
    return s.door.paths.HomeDirectory + "DESCRIPT\\" + name;
  }
};

// First use blanks the panel on background 0; a text covers all 5 by 30 cells in the
// description colours (15 on 0); blanking again keeps the foreground in force. The
// caller's frame has what the local console has.
TEST_F(DescriptionsTest, Panel) {
  WriteDescription("FG3.TXT", "First line\r\n" + std::string(45, 'L') + "\r\n");
  ShowDescription(s.door, Path("FG3.TXT"));
  EXPECT_EQ(LinesDiffer(s.CallerFrame(), {{2, 16, 0x0F, "First line", 30},
                                          {2, 17, 0x0F, std::string(30, 'L'), 30},
                                          {2, 18, 0x0F, "", 30},
                                          {2, 19, 0x0F, "", 30},
                                          {2, 20, 0x0F, "", 30}}),
            "");
  EXPECT_FALSE(s.door.PanelBlank);
  EXPECT_TRUE(s.ScreensAgree());

  s.door.colours.description.fg = 7;
  ShowDescription(s.door, "");
  EXPECT_EQ(LinesDiffer(s.CallerFrame(), {{2, 16, 0x0F, "", 30}, {2, 20, 0x0F, "", 30}}), "");
  EXPECT_TRUE(s.door.PanelBlank);
  EXPECT_EQ(s.CallerFrame().attribute, 0x07);
  EXPECT_TRUE(s.ScreensAgree());
}

// The description colours of VANTO.COL; an empty file still fills the panel and
// counts as shown.
TEST_F(DescriptionsTest, EmptyFileInDescriptionColours) {
  s.door.colours.description.fg = 14;
  s.door.colours.description.bg = 1;
  s.door.PanelBlank = true;
  WriteDescription("FG3.TXT", "");
  ShowDescription(s.door, Path("FG3.TXT"));
  EXPECT_EQ(LinesDiffer(s.CallerFrame(), {{2, 16, 0x1E, "", 30}, {2, 20, 0x1E, "", 30}}), "");
  EXPECT_FALSE(s.door.PanelBlank);
  EXPECT_EQ(platform.screen.cells[15][1].attribute, 0x1E);
}

TEST_F(DescriptionsTest, WhichFile) {
  WriteDescription("FG3.TXT", "group three");
  WriteDescription("MG3.TXT", "message group three");
  WriteDescription("FA17.TXT", "area seventeen");
  WriteDescription("FA18.TXT", "area eighteen");
  WriteDescription("MA18.TXT", "message area eighteen");
  WriteDescription("FA19.TXT", "area nineteen");
  struct Case {
    const char* name;
    CatalogueKind kind;
    ListFocus focus;
    uint8_t group;
    uint8_t area;
    const char* shown;  // panel line 1
  };
  const Case cases[] = {
      {"group 3, file mode", CatalogueKind::FileAreas, ListFocus::GroupPane, 1, 1,
       "group three"},
      {"group 3, message mode", CatalogueKind::MessageAreas, ListFocus::GroupPane, 1, 1,
       "message group three"},
      {"group 5 without a file", CatalogueKind::FileAreas, ListFocus::GroupPane, 2, 1, ""},
      // Area 17 shows in group 3 through its second group only.
      {"area 17 under a further group", CatalogueKind::FileAreas, ListFocus::AreaPane, 1, 1,
       ""},
      {"area 18 under its first group", CatalogueKind::FileAreas, ListFocus::AreaPane, 1, 2,
       "area eighteen"},
      {"area 18, message mode", CatalogueKind::MessageAreas, ListFocus::AreaPane, 1, 2,
       "message area eighteen"},
      {"area 19 through every group", CatalogueKind::FileAreas, ListFocus::AreaPane, 1, 3, ""},
      {"area 17 under its first group", CatalogueKind::FileAreas, ListFocus::AreaPane, 2, 1,
       "area seventeen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.door.Kind = c.kind;
    s.Select(c.group);
    s.door.selection.SelectedArea = c.area;
    s.door.selection.Focus = c.focus;
    s.door.PanelBlank = false;
    if (c.focus == ListFocus::GroupPane)
      ShowGroupDescription(s.door);
    else
      ShowAreaDescription(s.door);
    EXPECT_EQ(platform.Row(16).substr(1, 30), Field(c.shown, 30));
    EXPECT_EQ(s.door.PanelBlank, std::string(c.shown).empty());
  }
}

// The panel follows the focus from inside the pane drawing; without DESCRIPT nothing is
// drawn there.
TEST_F(DescriptionsTest, DrawnWithThePanes) {
  WriteDescription("FG3.TXT", "group three");
  WriteDescription("FA18.TXT", "area eighteen");
  EXPECT_EQ(s.Run({{"", "6"}, {"", "2"}}), LoopEnd::InputExhausted);
  EXPECT_EQ(platform.Row(16).substr(1, 30), Field("area eighteen", 30));

  FakePlatform quiet;
  SelectionDoor none(quiet);
  none.door.catalogue = s.door.catalogue;
  none.Select(1);
  EXPECT_EQ(none.Run({{"", "6"}}), LoopEnd::InputExhausted);
  EXPECT_EQ(quiet.fossil.sent.find(At(2, 16)), std::string::npos);
}

TEST_F(DescriptionsTest, NoGroupMeansABlankPanel) {
  s.Select(0, 0);
  ShowGroupDescription(s.door);
  ShowAreaDescription(s.door);
  EXPECT_TRUE(s.door.PanelBlank);
}

// A file that cannot be opened once asked for ends the door with its DOS error.
TEST_F(DescriptionsTest, OpenFailureIsFatal) {
  try {
    ShowDescription(s.door, Path("MISSING.TXT"));
    FAIL() << "no exit";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 2);
  }
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_NE(platform.messages[0].find("MISSING.TXT"), std::string::npos);
}

// A description is read within 64 KiB: a file of that many bytes and no line end is
// shown, one of a byte more is cut there too, and standard error says so once a run.
TEST_F(DescriptionsTest, ReadWithinItsBoundAndACutIsSaidOnce) {
  WriteDescription("FG3.TXT", std::string(65536, 'a'));
  WriteDescription("FG5.TXT", std::string(65537, 'b'));
  ShowDescription(s.door, Path("FG3.TXT"));
  EXPECT_EQ(platform.Row(16).substr(1, 30), std::string(30, 'a'));
  EXPECT_TRUE(platform.standard_error.empty());
  for (int shown = 0; shown < 2; ++shown) ShowDescription(s.door, Path("FG5.TXT"));
  EXPECT_EQ(platform.Row(16).substr(1, 30), std::string(30, 'b'));
  EXPECT_EQ(platform.standard_error,
            std::vector<std::string>{"vanto: " + Path("FG5.TXT") +
                                     ": cut at 65536 bytes before its five lines ended: is it a "
                                     "device, a pipe or another file?"});
}

}  // namespace
}  // namespace vanto::testing
