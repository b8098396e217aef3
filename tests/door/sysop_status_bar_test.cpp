/*
 * Exercises rows 24 and 25 of the local screen, where the sysop sees the caller's details and the
 * function-key screens. StatusFixture fills the fake screen with junk and sets a sample caller; a
 * test then calls DrawStatusBar or HandleSysopKey and compares whole rows with the ones RowWith
 * builds. ExpectGreyRows and ExpectLocalOnlyEffect follow in many tests, to prove that both rows
 * were repainted while the caller and the rows above were left alone. Key tests in Both mode set
 * LocalKeySeen first, because the keys are ignored there without it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "door/status_bar.h"
#include "support/fake_platform.h"

namespace vanto {
namespace {

using testing::FakePlatform;

// An 80-column row of blanks with texts placed at their columns (from 1).
std::string RowWith(std::initializer_list<std::pair<int, std::string_view>> texts) {
  std::string row(80, ' ');
  // Replacing as many blanks as the text is long keeps the row at 80 characters, and a later text
  // overwrites an earlier one just as on the screen. "(Node 3)" at column 70 fills indices 69 to
  // 76. A text running past column 80 would lengthen the row, so the comparison would fail.
  for (const auto& [column, text] : texts) row.replace(static_cast<size_t>(column - 1), text.size(), text);
  return row;
}

// The two phone numbers, the dates and the counters all differ, so a screen that shows one field
// in place of another fails its row comparison.
CallerState SampleCaller() {
  CallerState c;
  c.CallerName = "Ada Lovelace";
  c.CallerLocation = "London";
  c.ConnectSpeed = 28800;
  c.SecurityLevel = 100;
  c.TimeLimit = 60;
  c.AnsiGraphics = true;
  c.AvatarGraphics = true;
  c.VoicePhone = "555-0100";
  c.DataPhone = "555-0199";
  c.LastCallTime = "21:45";
  c.LastCallDate = "03-14-95";
  c.FirstCallDate = "01-01-90";
  c.BirthDate = "12-10-15";
  c.TimesCalled = 1234;
  c.UploadKilobytes = 512;
  c.Uploads = 7;
  c.DownloadKilobytes = 2048;
  c.Downloads = 31;
  // One byte for each of the flag groups A to D. 0x01 and 0x80 are mirror images of each other, so
  // a reversed bit order would show.
  c.Flags = {0x01, 0x80, 0xFF, 0x05};
  return c;
}

// A door in Both mode with a caller on the line and junk on every row of the screen,
// so that the tests see what each screen clears and what it leaves alone.
struct StatusFixture {
  // Must stay declared before the door, which is built from it: members are initialised in the
  // order of their declaration.
  FakePlatform platform;
  DoorContext door{platform};

  StatusFixture() {
    door.term.OutputMode = kOutputBoth;
    door.term.FossilPort = 0;
    door.caller = SampleCaller();
    door.NodeNumber = 3;
    // Yellow on blue, unlike the 0x70 of the status rows, so a cell the bar fails to repaint is
    // caught by its attribute even where its character happens to match.
    platform.screen.attribute = 0x1E;
    for (int row = 1; row <= 25; ++row) {
      platform.VideoGotoXY(1, static_cast<uint8_t>(row));
      // Row 25 gets 79 characters, since a write into its last column would carry the cursor past
      // the screen and scroll every row up.
      platform.VideoWrite(std::string(row == 25 ? 79 : 80, '#'));
    }
    platform.screen.attribute = 0x1E;
  }

  // Every cell of the two status rows is black on light grey.
  void ExpectGreyRows() const {
    for (int row = 24; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const ScreenCell& cell =
            platform.screen.cells[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
        if (cell.attribute != 0x70) {
          ADD_FAILURE() << "row " << row << " column " << column << " attribute "
                        << int{cell.attribute};
          // ADD_FAILURE does not stop the function, so leaving at the first wrong cell keeps a
          // miscoloured bar from printing up to 160 messages.
          return;
        }
      }
    }
  }

  // Nothing reached the caller and rows 1 to 23 are as they were.
  void ExpectLocalOnlyEffect() const {
    EXPECT_TRUE(platform.fossil.sent.empty());
    EXPECT_TRUE(platform.fossil.requests.empty());
    EXPECT_TRUE(platform.con_bytes.empty());
    // Compared with the mode the fixture sets, so a test that picks another mode needs checks of
    // its own, as GatedByLocalKeySeen has.
    EXPECT_EQ(door.term.OutputMode, kOutputBoth);
    // Also detects scrolling: one line up would bring the text of row 24 into row 23.
    for (int row = 1; row <= 23; ++row) EXPECT_EQ(platform.Row(row), std::string(80, '#')) << row;
  }
};

// The text reads from the lowest bit, the reverse of written binary. 0x05 has bits 0 and 2 set,
// giving X in places 1 and 3; 0xA0 has bits 5 and 7, giving X in places 6 and 8.
TEST(FlagText, OneCharacterPerBitBitZeroFirst) {
  const struct {
    uint8_t flags;
    const char* text;
  } cases[] = {
      {0x00, "--------"}, {0x01, "X-------"}, {0x80, "-------X"}, {0xFF, "XXXXXXXX"},
      {0x05, "X-X-----"}, {0x02, "-X------"}, {0x7E, "-XXXXXX-"}, {0xA0, "-----X-X"},
  };
  for (const auto& c : cases) {
    // The braces turn the byte into an int, as a uint8_t would be printed as a character.
    SCOPED_TRACE(int{c.flags});
    EXPECT_EQ(FlagText(c.flags), c.text);
  }
}

TEST(DrawStatusBar, NormalBarOnTheLocalScreenOnly) {
  StatusFixture f;
  DrawStatusBar(f.door);
  EXPECT_EQ(f.platform.Row(24),
            RowWith({{1, "Ada Lovelace of London at 28800 Bps"}, {70, "(Node 3)"}}));
  EXPECT_EQ(f.platform.Row(25),
            RowWith({{1, "Security: 100  Time: 60"}, {40, "(ANSI)(AVT)"}, {70, "(F9)=Help"}}));
  f.ExpectGreyRows();
  f.ExpectLocalOnlyEffect();
  // The attribute stays black on light grey; the selection screen sets its own.
  EXPECT_EQ(f.platform.screen.attribute, 0x70);
}

// With Avatar alone its text starts at column 40 too, not at 46 behind a gap left for "(ANSI)".
TEST(DrawStatusBar, GraphicsFlagsStandSideBySideFromColumn40) {
  const struct {
    bool ansi, avatar;
    const char* shown;
  } cases[] = {
      {true, true, "(ANSI)(AVT)"}, {true, false, "(ANSI)"}, {false, true, "(AVT)"}, {false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ansi << c.avatar);
    StatusFixture f;
    f.door.caller.AnsiGraphics = c.ansi;
    f.door.caller.AvatarGraphics = c.avatar;
    DrawStatusBar(f.door);
    EXPECT_EQ(f.platform.Row(25),
              RowWith({{1, "Security: 100  Time: 60"}, {40, c.shown}, {70, "(F9)=Help"}}));
  }
}

TEST(DrawStatusBar, NodeIsWrittenOverALongNameAndLocation) {
  StatusFixture f;
  f.door.caller.CallerName = std::string(35, 'N');
  f.door.caller.CallerLocation = std::string(25, 'L');
  f.door.caller.ConnectSpeed = 38400;
  f.door.NodeNumber = 12;
  DrawStatusBar(f.door);
  // 35 + 4 + 25 + 4 + 5 + 4 = 77 characters, so the line reaches column 77 and "(Node 12)", in
  // columns 70 to 78, has to cover its last eight.
  const std::string first = std::string(35, 'N') + " of " + std::string(25, 'L') + " at 38400 Bps";
  ASSERT_EQ(first.size(), 77u);
  EXPECT_EQ(f.platform.Row(24), RowWith({{1, first}, {70, "(Node 12)"}}));
  f.ExpectGreyRows();
  f.ExpectLocalOnlyEffect();
}

// A node text that reaches column 80 must not make the line end scroll the screen.
TEST(DrawStatusBar, WideNodeNumbersKeepTheScreenInPlace) {
  // From column 70 there is room for 11 characters. "(Node 999)" ends at column 79, "(Node 1000)"
  // exactly at 80, and for 65535 the closing bracket would fall on column 81 and is cut.
  const struct {
    uint16_t node;
    const char* shown;
  } cases[] = {{999, "(Node 999)"}, {1000, "(Node 1000)"}, {65535, "(Node 65535"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    StatusFixture f;
    f.door.NodeNumber = c.node;
    DrawStatusBar(f.door);
    EXPECT_EQ(f.platform.Row(24),
              RowWith({{1, "Ada Lovelace of London at 28800 Bps"}, {70, c.shown}}));
    EXPECT_EQ(f.platform.Row(25),
              RowWith({{1, "Security: 100  Time: 60"}, {40, "(ANSI)(AVT)"}, {70, "(F9)=Help"}}));
    f.ExpectGreyRows();
    f.ExpectLocalOnlyEffect();
  }
}

// Over-long fields are cut at the end of their row instead of wrapping onto the next one
// or scrolling the screen from its bottom row.
TEST(DrawStatusBar, OverlongFieldsStayOnTheirRow) {
  StatusFixture f;
  f.door.caller.CallerLocation = std::string(200, 'L');
  f.door.caller.BirthDate = std::string(40, 'B');
  DrawStatusBar(f.door);
  // The name and " of " take 16 characters, which leaves 63 of the 200 L's before the cut at
  // column 79. The node text then covers columns 70 to 77, so two L's remain visible after it.
  const std::string first = ("Ada Lovelace of " + std::string(200, 'L')).substr(0, 79);
  EXPECT_EQ(f.platform.Row(24), RowWith({{1, first}, {70, "(Node 3)"}}));
  EXPECT_EQ(f.platform.Row(25),
            RowWith({{1, "Security: 100  Time: 60"}, {40, "(ANSI)(AVT)"}, {70, "(F9)=Help"}}));
  f.door.sysop.LocalKeySeen = true;
  HandleSysopKey(f.door, kScanF2);
  // "Birthdate: " fills columns 61 to 71, so eight of the forty B's fit up to column 79 and column
  // 80 stays blank.
  EXPECT_EQ(f.platform.Row(25), RowWith({{1, "Data #: 555-0199"},
                                         {23, "Times called: 1234"},
                                         {47, "Age: ??"},
                                         {61, "Birthdate: " + std::string(8, 'B')}}));
  f.ExpectGreyRows();
  f.ExpectLocalOnlyEffect();
}

// CR, LF, BS and BEL in a caller's texts would move the teletype console: they show as
// "?" and the screen above the status rows stays where it is.
TEST(DrawStatusBar, ControlBytesInCallerTextsStayOnTheirRow) {
  StatusFixture f;
  f.door.caller.CallerName = "Eve\n\r";
  f.door.caller.CallerLocation = "Bell\a\b";
  f.door.caller.BirthDate = "1-1-70\n";
  DrawStatusBar(f.door);
  // Each control byte becomes one "?", so the text keeps its length and what follows keeps its
  // column.
  EXPECT_EQ(f.platform.Row(24), RowWith({{1, "Eve?? of Bell?? at 28800 Bps"}, {70, "(Node 3)"}}));
  f.door.sysop.LocalKeySeen = true;
  HandleSysopKey(f.door, kScanF2);
  EXPECT_EQ(f.platform.Row(25).substr(60, 18), "Birthdate: 1-1-70?");
  // A BEL that reached the console would be counted here.
  EXPECT_EQ(f.platform.screen.bells, 0u);
  f.ExpectGreyRows();
  f.ExpectLocalOnlyEffect();
}

TEST(HandleSysopKey, EachKeyDrawsItsScreenLocally) {
  const std::string help_keys =
      "     (S)ecurity (O)verride Paging  \x18-Inc Time \x19-Dec Time  (F1)-(F7)=Extra Stats";
  // Both rows are given in full for each key, so remains of the junk or of another screen fail the
  // comparison. The backslash in "(?\?)" keeps the characters from being read as a trigraph where
  // those are enabled.
  const struct {
    uint8_t scan;
    std::string row24, row25;
  } cases[] = {
      {kScanF1, RowWith({{1, "Ada Lovelace of London at 28800 Bps"}, {70, "(Node 3)"}}),
       RowWith({{1, "Security: 100  Time: 60"}, {40, "(ANSI)(AVT)"}, {70, "(F9)=Help"}})},
      {kScanF2,
       RowWith({{1, "Voice#: 555-0100"}, {26, "Last call: 21:45 on 03-14-95"}, {60, "First date: 01-01-90"}}),
       RowWith({{1, "Data #: 555-0199"}, {23, "Times called: 1234"}, {47, "Age: ??"}, {61, "Birthdate: 12-10-15"}})},
      {kScanF3,
       RowWith({{1, "Uploads: 512k (7)"}, {25, "Downloads: 2048k (31)"}, {50, "Tagged: ?????k (?\?)"}}),
       RowWith({{1, "Flags: (A):X-------  (B):-------X  (C):XXXXXXXX  (D):X-X-----  "}})},
      {kScanF4, RowWith({}), RowWith({})},
      {kScanF9,
       RowWith({{1, "ALT: (C)hat (D)Snoop (H)angup (J)Shell (L)ockOut (P)rinter (E)dit, (N)extOn"}}),
       RowWith({{1, help_keys}})},
      {kScanF11, RowWith({{30, "VANTO 1.11"}, {70, "(F1)=Stats"}}),
       RowWith({{1, "Greetings to every sysop who keeps a board running."}})},
  };
  // Guards the literal itself: the text stops one column short of the edge, and a miscounted blank
  // shows here rather than as a puzzling row difference.
  ASSERT_EQ(help_keys.size(), 79u);
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.scan});
    // A new fixture for each key puts the junk back, so every screen has to clear both rows
    // itself.
    StatusFixture f;
    f.door.sysop.LocalKeySeen = true;
    HandleSysopKey(f.door, c.scan);
    EXPECT_EQ(f.platform.Row(24), c.row24);
    EXPECT_EQ(f.platform.Row(25), c.row25);
    f.ExpectGreyRows();
    f.ExpectLocalOnlyEffect();
    // The sysop's screens lie outside the panes, so drawing one must not ask for the selection to
    // be redrawn.
    EXPECT_FALSE(f.door.selection.RedrawNeeded);
    EXPECT_EQ(f.platform.screen.attribute, 0x70);
  }
}

TEST(HandleSysopKey, F4BlanksTheRowsAndF1BringsTheBarBack) {
  StatusFixture f;
  f.door.sysop.LocalKeySeen = true;
  DrawStatusBar(f.door);
  // A copy, so the later draws cannot change it. Comparing all cells afterwards covers characters
  // and colours on every row.
  const ScreenModel with_bar = f.platform.screen;
  HandleSysopKey(f.door, kScanF4);
  EXPECT_EQ(f.platform.Row(24), RowWith({}));
  EXPECT_EQ(f.platform.Row(25), RowWith({}));
  f.ExpectGreyRows();
  HandleSysopKey(f.door, kScanF1);
  EXPECT_EQ(f.platform.screen.cells, with_bar.cells);
  f.ExpectLocalOnlyEffect();
}

// The keys act only once a local key has been seen; without a remote side every key
// counts as local.
TEST(HandleSysopKey, GatedByLocalKeySeen) {
  const struct {
    bool seen_before;
    uint8_t mode;
    bool drawn;
  } cases[] = {
      {false, kOutputBoth, false},
      {true, kOutputBoth, true},
      {false, kOutputLocalOnly, true},
      {true, kOutputLocalOnly, true},
      {false, kOutputRemoteOnly, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.seen_before << " mode " << int{c.mode});
    StatusFixture f;
    f.door.term.OutputMode = c.mode;
    f.door.sysop.LocalKeySeen = c.seen_before;
    const ScreenModel before = f.platform.screen;
    HandleSysopKey(f.door, kScanF1);
    // In local-only mode the key itself sets the flag, starting from false. In the Both and
    // remote-only cases that start from false it stays false and nothing is drawn.
    EXPECT_EQ(f.door.sysop.LocalKeySeen, c.drawn);
    EXPECT_EQ(f.door.term.OutputMode, c.mode);
    EXPECT_TRUE(f.platform.fossil.sent.empty());
    if (c.drawn) {
      EXPECT_EQ(f.platform.Row(25),
                RowWith({{1, "Security: 100  Time: 60"}, {40, "(ANSI)(AVT)"}, {70, "(F9)=Help"}}));
    } else {
      // Compares the whole screen model, not just the two status rows.
      EXPECT_EQ(f.platform.screen, before);
    }
  }
}

TEST(HandleSysopKey, OtherScanCodesDoNothing) {
  for (uint8_t scan : {uint8_t{0}, uint8_t{63}, uint8_t{68}, uint8_t{72}, uint8_t{134}}) {
    SCOPED_TRACE(int{scan});
    StatusFixture f;
    // Set so that the gate cannot be the reason nothing happens; only the scan code is left to
    // decide.
    f.door.sysop.LocalKeySeen = true;
    const ScreenModel before = f.platform.screen;
    HandleSysopKey(f.door, scan);
    EXPECT_EQ(f.platform.screen, before);
    EXPECT_EQ(f.door.term.OutputMode, kOutputBoth);
    EXPECT_TRUE(f.platform.fossil.sent.empty());
  }
}

}  // namespace
}  // namespace vanto
