// The keys that today's terminal programs send (VT220, xterm, rxvt, PuTTY in its
// modes, the Linux console, BBS terminals), from the caller over a socket, a telnet
// link and standard input and output: after every key the caller's screen shows the
// highlight where the key takes it (function keys take it nowhere; a key left
// unfinished acts after the pause), and the hand-back at the end of each visit names
// the area reached.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"

namespace vanto::e2e {
namespace {

using namespace std::string_literals;  // telnet's Enter holds a NUL

// Three groups: Alpha with "Area 01" to "Area 30", Beta and Gamma with one area each;
// both panes show ten lines, so a page is nine.
void ThreeGroups(testing::RaInstallation& bbs) {
  bbs.file_groups = {{"Alpha"}, {"Beta"}, {"Gamma"}};
  bbs.file_areas.clear();
  for (int n = 1; n <= 30; ++n)
    bbs.file_areas.push_back({(n < 10 ? "Area 0" : "Area ") + std::to_string(n), {1, 0, 0, 0}});
  bbs.file_areas.push_back({"Second area", {2, 0, 0, 0}});
  bbs.file_areas.push_back({"Third area", {3, 0, 0, 0}});
}

// The entry in white on red: the highlight of the pane that holds the focus (the other
// pane is all dark grey).
bool Highlighted(const VirtualTerminal& screen, std::string_view name) {
  const auto [row, col] = screen.Find(name);
  if (row == 0) return false;
  const ScreenCell cell = screen.CellAt(row, col);
  return cell.fg == 15 && cell.bg == 4;
}

struct Key {
  const char* name;
  std::string bytes;
  const char* highlighted;  // afterwards
};

// One run of the door: the keys one after another from the first group, then Enter on
// the area pane.
struct Visit {
  const char* name;
  std::vector<Key> keys;
  const char* command;  // in the menu file's second record
};

// A key that does nothing is followed by one whose result it would have changed.
const Visit kVisits[] = {
    {"the group pane",
     {
         {"VT220 End", "\x1B[4~", "Gamma"},
         {"VT220 Home", "\x1B[1~", "Alpha"},
         {"rxvt End", "\x1B[8~", "Gamma"},
         {"rxvt Home", "\x1B[7~", "Alpha"},
         {"xterm End", "\x1B[F", "Gamma"},
         {"application Home", "\x1BOH", "Alpha"},
         {"application End", "\x1BOF", "Gamma"},
         {"VT220 Page Up", "\x1B[5~", "Alpha"},
         {"VT220 Page Down", "\x1B[6~", "Gamma"},
         {"BBS terminal Page Up", "\x1B[V", "Alpha"},
         {"BBS terminal Page Down", "\x1B[U", "Gamma"},
         {"application up", "\x1BOA", "Beta"},
         {"Ctrl up", "\x1B[1;5A", "Alpha"},
         {"application down", "\x1BOB", "Beta"},
         {"Insert does nothing", "\x1B[2~", "Beta"},
         {"Delete does nothing", "\x1B[3~", "Beta"},
         {"Ctrl up again", "\x1B[1;5A", "Alpha"},
         {"Shift down", "\x1B[1;2B", "Beta"},
         {"Ctrl Page Down", "\x1B[6;5~", "Gamma"},
         {"Ctrl Page Up", "\x1B[5;5~", "Alpha"},
         {"Ctrl End", "\x1B[1;5F", "Gamma"},
         {"Ctrl Home", "\x1B[1;5H", "Alpha"},
         {"classic down", "\x1B[B", "Beta"},
         {"PuTTY F1 does nothing", "\x1B[11~", "Beta"},
         {"application up", "\x1BOA", "Alpha"},
         {"F5 does nothing", "\x1B[15~", "Alpha"},
         {"application down", "\x1BOB", "Beta"},
         {"F14 does nothing", "\x1B[26~", "Beta"},
         {"application down again", "\x1BOB", "Gamma"},
         {"SCO Page Up", "\x1B[I", "Alpha"},
         {"Ctrl F4 does nothing", "\x1B[1;5S", "Alpha"},
         {"xterm F2 does nothing", "\x1BOQ", "Alpha"},
         {"Linux console F3 does nothing", "\x1B[[C", "Alpha"},
         {"Shift down once more", "\x1B[1;2B", "Beta"},
         {"SCO Page Down", "\x1B[G", "Gamma"},
         {"rxvt Ctrl Page Up", "\x1B[5^", "Alpha"},
         {"rxvt Ctrl F1 does nothing", "\x1B[11^", "Alpha"},
         {"rxvt Shift down", "\x1B[b", "Beta"},
         {"rxvt Shift F11 does nothing", "\x1B[23$", "Beta"},
         {"rxvt Shift up", "\x1B[a", "Alpha"},
         {"rxvt Shift End", "\x1B[8$", "Gamma"},
         // Left unfinished: the held bytes act after the pause.
         {"ESC [ 7 alone", "\x1B[7", "Alpha"},
         {"ESC [ 2 6 alone", "\x1B[26", "Second area"},
     },
     "FILEMENU /FG=2 /F=31"},
    {"the area pane",
     {
         {"Ctrl right", "\x1B[1;5C", "Area 01"},
         {"VT220 Page Down", "\x1B[6~", "Area 10"},
         {"BBS terminal Page Down", "\x1B[U", "Area 19"},
         {"Ctrl Page Down", "\x1B[6;5~", "Area 28"},
         {"application up", "\x1BOA", "Area 27"},
         {"application down", "\x1BOB", "Area 28"},
         {"Insert does nothing", "\x1B[2~", "Area 28"},
         {"Delete does nothing", "\x1B[3~", "Area 28"},
         {"Shift down", "\x1B[1;2B", "Area 29"},
         {"VT220 Page Up", "\x1B[5~", "Area 20"},
         {"BBS terminal Page Up", "\x1B[V", "Area 11"},
         {"Ctrl up", "\x1B[1;5A", "Area 10"},
         {"classic End", "\x1B[K", "Area 30"},
         {"classic page up", "\x1B[25A", "Area 21"},
         {"keypad 2", "2", "Area 22"},
         {"VT220 Home", "\x1B[1~", "Area 01"},
         {"VT220 End", "\x1B[4~", "Area 30"},
         {"rxvt Home", "\x1B[7~", "Area 01"},
         {"rxvt End", "\x1B[8~", "Area 30"},
         {"application Home", "\x1BOH", "Area 01"},
         {"xterm End", "\x1B[F", "Area 30"},
         {"Ctrl Home", "\x1B[1;5H", "Area 01"},
         {"application End", "\x1BOF", "Area 30"},
         {"Alt left", "\x1B[1;3D", "Alpha"},
         {"application right", "\x1BOC", "Area 30"},
         {"application left", "\x1BOD", "Alpha"},
         {"Shift right", "\x1B[1;2C", "Area 30"},
         {"Ctrl up", "\x1B[1;5A", "Area 29"},
         {"F5 does nothing", "\x1B[15~", "Area 29"},
         {"Ctrl up again", "\x1B[1;5A", "Area 28"},
         {"SCO Page Up", "\x1B[I", "Area 19"},
         {"SCO Page Down", "\x1B[G", "Area 28"},
         {"ESC [ 8 alone", "\x1B[8", "Area 27"},
         {"ESC [ 2 alone", "\x1B[2", "Area 28"},
         {"rxvt Ctrl Shift F5 does nothing", "\x1B[15@", "Area 28"},
         {"ESC [ 5 5 4 ~ is 5, 5, Left", "\x1B[554~", "Alpha"},
         {"classic right", "\x1B[C", "Area 28"},
     },
     "FILEMENU /FG=1 /F=28"},
    // PuTTY and xterm with the keypad in application mode; PuTTY's rxvt End is its 7.
    {"the application keypad",
     {
         {"keypad 2", "\x1BOr", "Beta"},
         {"keypad 0 does nothing", "\x1BOp", "Beta"},
         {"keypad 8", "\x1BOx", "Alpha"},
         {"keypad 3", "\x1BOs", "Gamma"},
         {"keypad 9", "\x1BOy", "Alpha"},
         {"keypad 5 does nothing", "\x1BOu", "Alpha"},
         {"keypad 7 is rxvt's End", "\x1BOw", "Gamma"},
         {"keypad 8 again", "\x1BOx", "Beta"},
         {"keypad 1", "\x1BOq", "Gamma"},
         {"keypad 9 again", "\x1BOy", "Alpha"},
         {"keypad 6", "\x1BOv", "Area 01"},
         {"keypad 3 on the areas", "\x1BOs", "Area 10"},
         {"keypad 1 on the areas", "\x1BOq", "Area 30"},
         {"keypad 9 on the areas", "\x1BOy", "Area 21"},
         {"rxvt End on the areas", "\x1BOw", "Area 30"},
         {"keypad 8 on the areas", "\x1BOx", "Area 29"},
         {"keypad 4", "\x1BOt", "Alpha"},
         {"Alt keypad 6", "\x1B\x1BOv", "Area 29"},
     },
     "FILEMENU /FG=1 /F=29"},
};

void VisitOver(CallerLink link) {
  for (const Visit& visit : kVisits) {
    SCOPED_TRACE(visit.name);
    E2eBbs fixture;
    ThreeGroups(fixture.bbs);
    SessionOptions options;
    options.link = link;
    DoorSession door(fixture.bbs, options);
    ASSERT_TRUE(door.WaitFor(Side::Caller, "Area 10")) << door.Dump();
    ASSERT_TRUE(Highlighted(door.Caller(), "Alpha")) << door.Dump();
    for (const Key& key : visit.keys) {
      SCOPED_TRACE(key.name);
      door.SendCaller(key.bytes);
      ASSERT_TRUE(door.WaitUntil([&] { return Highlighted(door.Caller(), key.highlighted); }))
          << door.Dump();
    }
    door.SendCaller(link == CallerLink::Telnet ? "\r\0"s : "\r"s);
    ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
    EXPECT_EQ(MenuCommand(testing::ReadBytes(fixture.bbs.NodeMenu()), 2), visit.command);
  }
}

TEST(CallerKeys, OverASocket) { VisitOver(CallerLink::Socket); }

// Longer than the key pause, as a caller who pressed Esc and then thinks it over.
constexpr milliseconds kCallerThinks{1000};

// The caller waits; the door must still be there afterwards.
bool StillThereAfter(DoorSession& door, milliseconds gap) {
  const auto until = std::chrono::steady_clock::now() + gap;
  door.WaitUntil([&] { return std::chrono::steady_clock::now() >= until; }, gap + gap);
  return door.Running();
}

// PuTTY sends Alt with a key as ESC and the key, in one write: Alt+Down moves, Alt+F5
// does nothing (Alt+Up after it moves back); a lone Esc and, a while later, an arrow
// key, or Alt with it, is the arrow key; and Esc Esc, together or apart, still leaves
// for the caller's current area.
TEST(CallerKeys, AltWithAKeyAndALoneEsc) {
  for (const bool apart : {false, true}) {
    SCOPED_TRACE(apart ? "Esc Esc apart" : "Esc Esc together");
    E2eBbs fixture;
    ThreeGroups(fixture.bbs);
    DoorSession door(fixture.bbs);
    ASSERT_TRUE(door.WaitFor(Side::Caller, "Area 10")) << door.Dump();
    ASSERT_TRUE(Highlighted(door.Caller(), "Alpha")) << door.Dump();
    door.SendCaller("\x1B\x1B[B");  // Alt+Down
    ASSERT_TRUE(door.WaitUntil([&] { return Highlighted(door.Caller(), "Beta"); })) << door.Dump();
    door.SendCaller("\x1B\x1B[15~");  // Alt+F5
    door.SendCaller("\x1B\x1B[A");    // Alt+Up
    ASSERT_TRUE(door.WaitUntil([&] { return Highlighted(door.Caller(), "Alpha"); }))
        << door.Dump();
    door.SendCaller("\x1B");
    ASSERT_TRUE(StillThereAfter(door, kCallerThinks)) << door.Dump();
    door.SendCaller("\x1B[B");
    ASSERT_TRUE(door.WaitUntil([&] { return Highlighted(door.Caller(), "Beta"); })) << door.Dump();
    ASSERT_TRUE(door.Running()) << door.Dump();
    door.SendCaller("\x1B");
    ASSERT_TRUE(StillThereAfter(door, kCallerThinks)) << door.Dump();
    door.SendCaller("\x1B\x1B[B");  // Alt+Down
    ASSERT_TRUE(door.WaitUntil([&] { return Highlighted(door.Caller(), "Gamma"); }))
        << door.Dump();
    ASSERT_TRUE(StillThereAfter(door, milliseconds(500))) << door.Dump();  // twice the pause
    if (apart) {
      door.SendCaller("\x1B");
      ASSERT_TRUE(StillThereAfter(door, kCallerThinks)) << door.Dump();
      door.SendCaller("\x1B");
    } else {
      door.SendCaller("\x1B\x1B");
    }
    ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
    EXPECT_EQ(MenuCommand(testing::ReadBytes(fixture.bbs.NodeMenu()), 2), "FILEMENU /FG=1 /F=1");
  }
}
TEST(CallerKeys, OverTelnet) { VisitOver(CallerLink::Telnet); }
TEST(CallerKeys, OverStandardInputAndOutput) { VisitOver(CallerLink::Stdio); }

}  // namespace
}  // namespace vanto::e2e
