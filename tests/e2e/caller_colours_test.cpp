// The caller's screen in the sysop's colours. Over several installations of the
// examples (as they are; with the sysop's keys pressed; with panes of no lines; with
// blinking backgrounds; with colour values above 15), every cell of the caller's screen
// has the glyph and colours of the same cell on the sysop's console (the two status
// rows aside) after every key, for a CP437 and a UTF-8 caller. The caller's terminal
// reports its default colours as none of the 16, as a terminal with a light background
// would show them, so a cell left in them stands out; and the line holds no SGR 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/example_door.h"
#include "e2e/expected_line.h"

namespace vanto::e2e {
namespace {

// What shows that the door has acted on a key: a text on the sysop's screen, anywhere,
// gone, or in the background of the group pane's or the area pane's highlight.
enum class Marker { Shown, Gone, GroupHighlight, AreaHighlight };

struct Key {
  const char* name;
  Side side;
  std::string bytes;
  std::string marker;
  Marker where = Marker::Shown;
};

constexpr Marker kGroup = Marker::GroupHighlight;
constexpr Marker kArea = Marker::AreaHighlight;

struct Installation {
  const char* name;
  std::vector<std::pair<std::string, std::pair<size_t, std::string>>> changes;  // file, line, value
  std::vector<Key> keys;
  int group_highlight = 4;  // the background of each pane's highlight
  int area_highlight = 4;
};

const std::vector<Key> kMoves = {
    {"the start", Side::Caller, "", "Utilities", kGroup},
    {"down to a group without a description", Side::Caller, "\x1B[B", "Communications", kGroup},
    {"down to a described group", Side::Caller, "\x1B[B", "Games", kGroup},
    {"up twice", Side::Caller, "\x1B[A\x1B[A", "Utilities", kGroup},
    {"right: the areas, their description and statistics", Side::Caller, "\x1B[C",
     "Area 1.1", kArea},
    {"down", Side::Caller, "\x1B[B", "Area 1.2", kArea},
    {"page down", Side::Caller, "\x1B[6~", "Area 1.8", kArea},
    {"home", Side::Caller, "\x1B[H", "Area 1.1", kArea},
    {"left: the statistics line erased", Side::Caller, "\x1B[D", "Utilities", kGroup},
    {"end", Side::Caller, "\x1B[K", "Internet Tools", kGroup},
};

const std::vector<Key> kSysopKeys = {
    {"the start", Side::Caller, "", "Utilities", kGroup},
    {"right", Side::Caller, "\x1B[C", "Area 1.3", kArea},
    {"F2", Side::Sysop, "\x1BOQ", "Birthdate"},
    {"left after F2: the statistics line erased in the status grey", Side::Caller, "\x1B[D",
     "Utilities", kGroup},
    {"F3", Side::Sysop, "\x1BOR", "Uploads:"},
    {"right after F3", Side::Caller, "\x1B[C", "Area 1.3", kArea},
    {"F4", Side::Sysop, "\x1BOS", "Uploads:", Marker::Gone},
    {"down after F4", Side::Caller, "\x1B[B", "Area 1.4", kArea},
    {"F9", Side::Sysop, "\x1B[20~", "(S)ecurity"},
    {"F11", Side::Sysop, "\x1B[23~", "VANTO 1.11"},
    {"left after F11", Side::Caller, "\x1B[D", "Utilities", kGroup},
    {"F1: the bar back", Side::Sysop, "\x1BOP", "(F9)=Help"},
    {"down after F1", Side::Caller, "\x1B[B", "Communications", kGroup},
};

// The door has acted on the key: its marker shows as asked.
bool Shows(const VirtualTerminal& screen, const Installation& installation, const Key& key) {
  const auto [row, col] = screen.Find(key.marker);
  switch (key.where) {
    case Marker::Shown: return row != 0;
    case Marker::Gone: return row == 0;
    case Marker::GroupHighlight:
      return row != 0 && screen.CellAt(row, col).bg == installation.group_highlight;
    case Marker::AreaHighlight:
      return row != 0 && screen.CellAt(row, col).bg == installation.area_highlight;
  }
  return false;
}

void CompareScreens(const Installation& installation, bool utf8) {
  E2eBbs fixture;
  InstallExamples(fixture.bbs);
  for (const auto& [file, change] : installation.changes)
    SetLine(fixture.bbs.HomeDir() / file, change.first, change.second);
  SessionOptions options;
  options.caller_utf8 = utf8;
  options.write_installation = false;
  DoorSession door(fixture.bbs, options);
  door.Caller().ReportDefaultColoursAsUnknown();
  ASSERT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
  for (const Key& key : installation.keys) {
    SCOPED_TRACE(key.name);
    if (key.side == Side::Caller)
      door.SendCaller(key.bytes);
    else
      door.SendSysop(key.bytes);
    ASSERT_TRUE(door.WaitUntil([&] { return Shows(door.Sysop(), installation, key); }))
        << door.Dump();
    std::string difference;
    EXPECT_TRUE(door.WaitUntil([&] {
      difference = FirstDifference(door.Caller(), door.Sysop());
      return difference.empty();
    })) << difference
        << "\n"
        << door.Dump();
  }
  const std::vector<std::string> parameters = SgrParameters(door.CallerData());
  EXPECT_EQ(std::count(parameters.begin(), parameters.end(), "2"), 0);
  door.SendCaller("\x1B\x1B");
  EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
}

const std::vector<Installation>& Installations() {
  static const std::vector<Installation> installations = {
      {"the examples", {}, kMoves},
      {"the sysop's keys", {}, kSysopKeys},
      // No group lines set colours before the statistics line is erased: it is erased in
      // whatever the local console holds, the status grey after a status screen.
      {"panes of no group lines",
       {{"VANTO.CFG", {5, "0"}}},
       {{"the start", Side::Caller, "", "Area 1.1"},
        {"right", Side::Caller, "\x1B[C", "files, "},
        {"F2", Side::Sysop, "\x1BOQ", "Birthdate"},
        {"left after F2", Side::Caller, "\x1B[D", "files, ", Marker::Gone},
        {"right again", Side::Caller, "\x1B[C", "files, "}}},
      {"panes of no lines at all",
       {{"VANTO.CFG", {5, "0"}}, {"VANTO.CFG", {6, "0"}}},
       {{"the start", Side::Caller, "", "(F9)=Help"},
        {"right", Side::Caller, "\x1B[C", "files, "},
        {"left", Side::Caller, "\x1B[D", "files, ", Marker::Gone}}},
      {"blinking backgrounds",
       {{"VANTO.COL", {4, "12"}}, {"VANTO.COL", {6, "9"}}, {"VANTO.COL", {10, "14"}},
        {"VANTO.COL", {2, "11"}}, {"VANTO.COL", {16, "15"}}},
       kMoves, 4, 6},
      {"colour values above 15",
       {{"VANTO.COL", {3, "20"}}, {"VANTO.COL", {4, "68"}}, {"VANTO.COL", {5, "255"}},
        {"VANTO.COL", {9, "31"}}, {"VANTO.COL", {1, "200"}}, {"VANTO.COL", {15, "19"}}},
       kMoves, 5, 5},
  };
  return installations;
}

TEST(CallerColours, ACp437CallerSeesTheSysopsScreen) {
  for (const Installation& installation : Installations()) {
    SCOPED_TRACE(installation.name);
    CompareScreens(installation, false);
  }
}

TEST(CallerColours, AUtf8CallerSeesTheSysopsScreen) {
  for (const Installation& installation : Installations()) {
    SCOPED_TRACE(installation.name);
    CompareScreens(installation, true);
  }
}

}  // namespace
}  // namespace vanto::e2e
