// The statistics line: template expansion, and the line read from VANTO.IDX and drawn
// while the area pane holds the focus.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "door/panes.h"
#include "door/selection_fixture.h"
#include "door/stats_line.h"
#include "files/dos_file.h"

namespace vanto::testing {
namespace {

TEST(StatsTemplate, Expansion) {
  const AreaStats stats{12, 1536};
  struct Case {
    const char* name;
    std::string template_text;
    std::string expanded;
  };
  const Case cases[] = {
      {"files", "$FILES files", "12 files"},
      {"files with a width", "$FILES:4 files", "  12 files"},
      {"kilobytes", "$KBYTES", "    1"},
      {"kilobytes ignore the width", "$KBYTES:3", "    1"},
      {"bytes", "$BYTES", "   1536"},
      {"bytes ignore the width", "$BYTES:10", "   1536"},
      {"colon without digits stays", "$FILES: files", "12: files"},
      {"names take no width", "$GROUPNAME:5", "Group:5"},
      {"twice", "$FILES$FILES", "1212"},
      {"lower case is no token", "$files", "$files"},
      {"width at the end", "Files $FILES:5", "Files    12"},
      {"width zero", "$FILES:0|", "12|"},
      {"leading zeros", "$FILES:004|", "  12|"},
      {"all tokens", "$GROUPNAME/$AREANAME: $FILES, $KBYTES KB, $BYTES B",
       "Group/Area: 12,     1 KB,    1536 B"},
      {"misspelt", "$FILE $KBYTE $AREA", "$FILE $KBYTE $AREA"},
      {"empty", "", ""},
      {"dollar at the end", "$", "$"},
      // The suffix is a byte: larger values are held at 255, any number of digits.
      {"width 255", "$FILES:255", std::string(253, ' ') + "12"},
      {"width 256 held at 255", "$FILES:256", std::string(253, ' ') + "12"},
      {"many digits held at 255", "$FILES:99999999999999999999999x",
       std::string(253, ' ') + "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExpandStatsTemplate(c.template_text, stats, "Group", "Area"), c.expanded);
  }
}

TEST(StatsTemplate, NamesAndLimits) {
  const AreaStats stats{12, 1536};
  // A name holding its own token is inserted once; one holding $BYTES is expanded by
  // the last pass.
  EXPECT_EQ(ExpandStatsTemplate("[$GROUPNAME]", stats, "x$GROUPNAMEy", "A"), "[x$GROUPNAMEy]");
  EXPECT_EQ(ExpandStatsTemplate("[$GROUPNAME]", stats, "$BYTES", "A"), "[   1536]");
  EXPECT_EQ(ExpandStatsTemplate("$AREANAME$AREANAME", stats, "G", "$AREANAME"),
            "$AREANAME$AREANAME");
  // Kilobytes are the unsigned total shifted by ten places; bytes stay signed.
  const AreaStats big{-1, -1};
  EXPECT_EQ(ExpandStatsTemplate("$KBYTES|$BYTES|$FILES", big, "", ""),
            "4194303|     -1|-1");
  const AreaStats wide{123456, 2000000000};
  EXPECT_EQ(ExpandStatsTemplate("$FILES:3|$KBYTES|$BYTES", wide, "", ""),
            "123456|1953125|2000000000");
  // The text never grows past 255 characters, also when an insertion would push the
  // rest of the template out.
  std::string long_template = std::string(240, '.') + "$FILES:19|tail";
  EXPECT_EQ(ExpandStatsTemplate(long_template, stats, "", ""),
            std::string(240, '.') + std::string(15, ' '));
  std::string many;
  for (int i = 0; i < 40; ++i) many += "$BYTES";
  std::string expanded = ExpandStatsTemplate(many, stats, "", "");
  EXPECT_EQ(expanded.size(), 255u);
  EXPECT_EQ(expanded.substr(0, 14), "   1536   1536");
}

class StatsLineTest : public ::testing::Test {
 protected:
  FakePlatform platform;
  SelectionDoor s{platform};

  void SetUp() override {
    s.AddGroup(1, "Files");
    s.AddArea(1, "First", 1);
    s.AddArea(3, "Third", 1);
    s.Select(1);
    s.door.settings.StatsTemplate = "$AREANAME: $FILES files in $GROUPNAME";
    s.door.settings.StatsWidth = 24;
    Bytes index;
    for (AreaStats stats : {AreaStats{1, 100}, AreaStats{2, 200}, AreaStats{33, 4096}}) {
      auto record = EncodeAreaStats(stats);
      index.insert(index.end(), record.begin(), record.end());
    }
    WriteBytes(s.temp.path() / "VANTO.IDX", index);
    s.door.StatsIndex = OpenOrDie(platform, kDoorFileErrors, IndexPath(), OpenMode::ReadOnly);
  }
  std::string IndexPath() const { return s.door.paths.HomeDirectory + "VANTO.IDX"; }
};

// The line of the highlighted area's record (record number - 1), cut or filled to its
// width, at its place in its colours.
TEST_F(StatsLineTest, DrawnFromTheAreasRecord) {
  s.door.selection.Focus = ListFocus::AreaPane;
  DrawStatsLine(s.door);
  EXPECT_EQ(LinesDiffer(s.CallerFrame(), {{43, 20, 0x08, "First: 1 files in Files", 24}}), "");
  EXPECT_TRUE(s.door.StatsShown);

  s.door.selection.SelectedArea = 2;
  DrawStatsLine(s.door);
  EXPECT_EQ(LinesDiffer(s.CallerFrame(), {{43, 20, 0x08, "Third: 33 files in Files", 24}}), "");

  s.door.settings.StatsWidth = 10;
  s.door.colours.stats.bg = 1;
  DrawStatsLine(s.door);
  EXPECT_EQ(LinesDiffer(s.CallerFrame(), {{43, 20, 0x18, "Third: 33 ", 10},
                                          {53, 20, 0x08, "files in Files", 14}}),
            "");
  EXPECT_TRUE(s.ScreensAgree());
}

// Shown with the focus on the area pane, after its lines; erased by the group pane's
// redraw in the colours of its last line; untouched by moves in the group pane.
TEST_F(StatsLineTest, FollowsTheFocus) {
  s.AddGroup(2, "More");
  s.Select(1);
  EXPECT_EQ(s.Run({{"", "6"}}), LoopEnd::InputExhausted);
  EXPECT_EQ(LinesDiffer(s.CallerFrame(), {{41, 4, kSelectedAttribute, "First"},
                                          {43, 20, kInactiveAttribute, "First: 1 files in Files", 24}}),
            "");

  EXPECT_EQ(s.Run({{"", "4"}}), LoopEnd::InputExhausted);
  EXPECT_FALSE(s.door.StatsShown);
  EXPECT_EQ(LinesDiffer(s.CallerFrame(), {{43, 20, kNormalAttribute, "", 24}}), "");
  // The group move afterwards does not touch the line again.
  const size_t calls = platform.video_calls.size();
  EXPECT_EQ(s.Run({{"", "2"}}), LoopEnd::InputExhausted);
  EXPECT_EQ(platform.video_calls.find("G43,20;", calls), std::string::npos);
  EXPECT_TRUE(s.ScreensAgree());
}

// With no group lines to set colours, the line is erased in whatever the local console
// holds, here a sysop status screen's grey: the caller's screen has the same, and the
// caller's line names it.
TEST_F(StatsLineTest, ErasedInTheLocalColoursAfterAStatusScreen) {
  s.door.settings.GroupPaneRows = 0;
  EXPECT_EQ(s.Run({{"", "6"}}), LoopEnd::InputExhausted);
  const size_t sent = platform.fossil.sent.size();
  EXPECT_EQ(s.Run({{"", std::string(1, '\0') + "\x3C"}, {"", "4"}}), LoopEnd::InputExhausted);
  EXPECT_EQ(LinesDiffer(s.CallerFrame(), {{43, 20, 0x70, "", 24}}), "");
  EXPECT_TRUE(s.ScreensAgree());
  EXPECT_NE(platform.fossil.sent.find("47m", sent), std::string::npos);
}

TEST_F(StatsLineTest, NotShownWithoutTheIndex) {
  s.door.StatsIndex = -1;  // as without VANTO.IDX
  s.door.selection.Focus = ListFocus::AreaPane;
  DrawAreaPane(s.door);
  EXPECT_EQ(LinesDiffer(s.CallerFrame(), {{43, 20, 0x07, "", 24}}), "");
  EXPECT_FALSE(s.door.StatsShown);
}

// A record the index does not hold is a read error that ends the door.
TEST_F(StatsLineTest, ShortIndexIsFatal) {
  s.door.catalogue.AreaList[1].Number = 4;
  s.door.selection.Focus = ListFocus::AreaPane;
  s.door.selection.SelectedArea = 2;
  try {
    DrawStatsLine(s.door);
    FAIL() << "no exit";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, dos::kReadError);
  }
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_NE(platform.messages[0].find("VANTO.IDX"), std::string::npos);
}

}  // namespace
}  // namespace vanto::testing
