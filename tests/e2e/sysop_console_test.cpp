// The sysop's terminal: the status bar and the function keys on the bottom two rows,
// which never reach the caller, and data that can never act on the sysop's terminal.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/expected_line.h"

namespace vanto::e2e {
namespace {

struct Placed {
  std::string text;
  int row;
  int col;
};

// Cells a UTF-8 text takes: one per code point.
int Cells(const std::string& utf8) {
  int cells = 0;
  for (char c : utf8) cells += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return cells;
}

void ExpectPlaced(const VirtualTerminal& screen, const std::vector<Placed>& texts) {
  for (const Placed& p : texts) {
    SCOPED_TRACE(p.text);
    EXPECT_EQ(screen.Text(p.row, p.col, Cells(p.text)), p.text) << screen.Screen();
  }
}

void ExpectStatusRowsGrey(const VirtualTerminal& screen) {
  for (int row : {24, 25}) {
    for (int col = 1; col <= 80; ++col) {
      ScreenCell cell = screen.CellAt(row, col);
      if (cell.fg != 0 || cell.bg != 7) {
        ADD_FAILURE() << "row " << row << " col " << col << " is " << cell.fg << " on " << cell.bg;
        return;
      }
    }
  }
}

TEST(SysopConsole, TheStatusBarIsTheSysopsAlone) {
  E2eBbs fixture;
  DoorSession door(fixture.bbs);
  ASSERT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
  ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
  ExpectPlaced(door.Sysop(), {{"Ada Lovelace of London at 33600 Bps", 24, 1},
                              {"(Node 1)", 24, 70},
                              {"Security: 100  Time: 60", 25, 1},
                              {"(ANSI)", 25, 40},
                              {"(F9)=Help", 25, 70}});
  ExpectStatusRowsGrey(door.Sysop());
  EXPECT_EQ(door.Caller().Text(24), std::string(80, ' '));
  EXPECT_EQ(door.Caller().Text(25), std::string(80, ' '));
  EXPECT_EQ(door.RawBytesReceived().find("Lovelace"), std::string::npos);

  door.SendCaller("\x1B\x1B");
  EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
}

TEST(SysopConsole, F2ShowsTheCallersDetailsOnTheSysopsSideOnly) {
  const std::vector<std::pair<const char*, std::string>> keys = {
      {"xterm's F2", "\x1BOQ"},
      {"the VT220 form of F2", "\x1B[12~"},
  };
  for (const auto& [name, f2] : keys) {
    SCOPED_TRACE(name);
    E2eBbs fixture;
    DoorSession door(fixture.bbs);
    ASSERT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
    // The caller's first screen is whole before the key.
    ASSERT_TRUE(WaitForCallersFrame(door, "Uploads")) << door.Dump();
    const std::string caller_before = door.RawBytesReceived();

    door.SendSysop(f2);
    // The whole screen, not just its first row: the console may send a drawing in parts.
    ASSERT_TRUE(door.WaitFor(Side::Sysop, "Birthdate: 12-10-15")) << door.Dump();
    ExpectPlaced(door.Sysop(), {{"Voice#: 555-0199", 24, 1},
                                {"Last call: 21:14 on 12-20-26", 24, 26},
                                {"First date: 01-02-93", 24, 60},
                                {"Data #: 555-0100", 25, 1},
                                {"Times called: 42", 25, 23},
                                {"Age: ??", 25, 47},
                                {"Birthdate: 12-10-15", 25, 61}});
    ExpectStatusRowsGrey(door.Sysop());

    // The caller's leaving is the marker that every byte of the F2 screen went out.
    door.SendCaller("\x1B\x1B");
    ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
    // The caller was sent nothing of it: only the end of the call.
    const std::string after = door.RawBytesReceived().substr(caller_before.size());
    EXPECT_TRUE(after.ends_with(kEndOfCall)) << Escaped(after);
    EXPECT_EQ(after.find("Birthdate"), std::string::npos);
    EXPECT_EQ(door.Caller().Screen(), std::string(24, '\n'));
  }
}

// The console is the 80 x 25 the door draws, at the top left of any window: a larger
// window stays blank around it, and LINES and COLUMNS that name a smaller screen than
// the window has cut nothing off.
TEST(SysopConsole, DrawnAsEightyByTwentyFiveInAnyWindow) {
  struct Case {
    const char* name;
    int rows;
    int cols;
    std::map<std::string, std::string> environment;
  };
  const std::vector<Case> cases = {
      {"a window of 200 x 50", 50, 200, {}},
      {"LINES and COLUMNS of 10 x 40", 25, 80, {{"LINES", "10"}, {"COLUMNS", "40"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    SessionOptions options;
    options.rows = c.rows;
    options.cols = c.cols;
    for (const auto& [name, value] : c.environment) options.environment[name] = value;
    DoorSession door(fixture.bbs, options);
    ASSERT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
    ExpectPlaced(door.Sysop(), {{"Ada Lovelace of London at 33600 Bps", 24, 1},
                                {"(Node 1)", 24, 70},
                                {"(F9)=Help", 25, 70}});
    ExpectStatusRowsGrey(door.Sysop());
    for (int row = 1; row <= c.rows; ++row) {
      const int first_blank = row <= 25 ? 81 : 1;
      if (first_blank > c.cols) continue;
      EXPECT_EQ(door.Sysop().Text(row, first_blank), std::string(static_cast<size_t>(c.cols - first_blank + 1), ' '))
          << "row " << row;
    }

    door.SendCaller("\x1B\x1B");
    EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
  }
}

struct HostileText {
  const char* name;
  std::string caller_name;
  std::string group_name;
  Placed seen;  // where the sysop sees it, escapes as ← glyphs
};

TEST(SysopConsole, EscapesInDataNeverActOnTheSysopsTerminal) {
  const std::vector<HostileText> cases = {
      {"caller's name on the status bar",
       "\x1B[2J\x1B]0;pwned\x07"
       "Eve",
       "General files",
       {"\xE2\x86\x90[2J\xE2\x86\x90]0;pwned", 24, 1}},
      {"group name in the pane",
       "Ada Lovelace",
       "\x1B]0;pwned\x07\x1B[2JFiles",
       {"\xE2\x86\x90]0;pwned", 4, 2}},
  };
  for (const HostileText& c : cases) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    fixture.bbs.caller.CallerName = c.caller_name;
    fixture.bbs.file_groups = {{c.group_name}};
    DoorSession door(fixture.bbs);
    ASSERT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
    ASSERT_TRUE(door.WaitFor(Side::Sysop, "Uploads")) << door.Dump();
    ExpectPlaced(door.Sysop(), {c.seen});
    EXPECT_EQ(door.Sysop().Title(), "");
    EXPECT_EQ(door.SysopBytes().find("\x1B]0;pwned"), std::string::npos);
    // Nothing was cleared: the status bar and the panes still stand.
    EXPECT_TRUE(door.Sysop().Contains("Security: 100")) << door.Dump();
    EXPECT_TRUE(door.Sysop().Contains("Uploads")) << door.Dump();

    door.SendCaller("\x1B\x1B");
    EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
  }
}

}  // namespace
}  // namespace vanto::e2e
