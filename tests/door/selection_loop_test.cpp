// The selection loop on the fake platform: keys from the caller and the local keyboard
// through PollKey, the decoder and the moves, redraw passes, the hand-back and the
// carrier test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "door/key_decoder.h"
#include "door/selection_fixture.h"

namespace vanto::testing {
namespace {

const std::string kNul(1, '\0');

// Three groups: the first with 5 areas, the second with 30, the third with none.
class SelectionLoopTest : public ::testing::Test {
 protected:
  FakePlatform platform;
  SelectionDoor s{platform};

  void SetUp() override {
    s.AddGroup(4, "Four");
    s.AddGroup(7, "Seven");
    s.AddGroup(9, "Nine");
    for (uint16_t n = 1; n <= 5; ++n) s.AddArea(n, "Four " + std::to_string(n), 4);
    for (uint16_t n = 6; n <= 35; ++n) s.AddArea(n, "Seven " + std::to_string(n), 7);
    s.door.settings.GroupPaneRows = 10;
    s.door.settings.AreaPaneRows = 10;
    s.door.caller.FileGroup = 12;
    s.door.caller.FileArea = 34;
    s.door.caller.MessageGroup = 56;
    s.door.caller.MessageArea = 78;
    s.WriteMenu(NodeMenuBytes("MAIN"));
  }
};

struct Start {
  ListFocus focus;
  uint8_t group;
  uint8_t area;
  uint16_t area_top;
};

struct Expect {
  ListFocus focus;
  uint8_t group;
  uint8_t area;
  uint16_t area_top;
  int redraws;           // redraw passes after the first
  const char* handback;  // command in the menu file, or null for none
};

struct Row {
  const char* name;
  std::string bytes;
  Start start;
  Expect expect;
};

const ListFocus G = ListFocus::GroupPane;
const ListFocus Ar = ListFocus::AreaPane;

const Row kRows[] = {
    {"ESC [ A", "\x1B[A", {Ar, 2, 5, 1}, {Ar, 2, 4, 1, 1, nullptr}},
    {"ESC [ B", "\x1B[B", {Ar, 2, 5, 1}, {Ar, 2, 6, 1, 1, nullptr}},
    {"ESC [ 2 5 A", "\x1B[25A", {Ar, 2, 15, 6}, {Ar, 2, 6, 6, 1, nullptr}},
    {"ESC [ 2 5 B", "\x1B[25B", {Ar, 2, 15, 6}, {Ar, 2, 24, 21, 1, nullptr}},
    {"ESC [ H", "\x1B[H", {Ar, 2, 15, 6}, {Ar, 2, 1, 1, 1, nullptr}},
    {"ESC [ K", "\x1B[K", {Ar, 2, 15, 6}, {Ar, 2, 30, 21, 1, nullptr}},
    {"ESC [ C", "\x1B[C", {G, 1, 1, 1}, {Ar, 1, 1, 1, 1, nullptr}},
    {"ESC [ D", "\x1B[D", {Ar, 2, 5, 1}, {G, 2, 5, 1, 1, nullptr}},
    // One pass: the held "2" moves the group, then the focus goes right.
    {"ESC [ 2 C", "\x1B[2C", {G, 1, 1, 1}, {Ar, 2, 1, 1, 1, nullptr}},
    {"ESC [ 2 C onto a group without areas", "\x1B[2C", {G, 2, 1, 1},
     {G, 3, 1, 1, 1, nullptr}},
    {"pending 25 dropped", "\x1B[25x\x1B[A", {Ar, 2, 15, 6}, {Ar, 2, 14, 6, 1, nullptr}},
    {"keypad 8", "8", {Ar, 2, 5, 1}, {Ar, 2, 4, 1, 1, nullptr}},
    {"keypad 2", "2", {Ar, 2, 5, 1}, {Ar, 2, 6, 1, 1, nullptr}},
    {"keypad 7 1", "71", {Ar, 2, 5, 1}, {Ar, 2, 30, 21, 2, nullptr}},
    {"keypad 3 9", "39", {Ar, 2, 5, 1}, {Ar, 2, 5, 5, 2, nullptr}},
    {"keypad 4 6", "46", {Ar, 2, 5, 1}, {Ar, 2, 5, 1, 2, nullptr}},
    {"keypad 5 and 0", "50", {Ar, 2, 5, 1}, {Ar, 2, 5, 1, 0, nullptr}},
    {"letters without ESC [", "ABCDHK", {Ar, 2, 5, 1}, {Ar, 2, 5, 1, 0, nullptr}},
    {"group move rebuilds the area list", "2", {G, 1, 3, 1}, {G, 2, 1, 1, 1, nullptr}},
    {"group move up", "\x1B[A", {G, 2, 1, 1}, {G, 1, 1, 1, 1, nullptr}},
    {"no move at the top", "8\x1B[H", {Ar, 2, 1, 1}, {Ar, 2, 1, 1, 0, nullptr}},
    {"Enter on the group pane", "\r", {G, 2, 1, 1}, {Ar, 2, 1, 1, 1, nullptr}},
    {"Enter on a group without areas", "\r", {G, 3, 1, 1}, {G, 3, 1, 1, 0, nullptr}},
    {"Enter on the area pane", "\r", {Ar, 2, 5, 1}, {Ar, 2, 5, 1, 0, "FILEMENU /FG=7 /F=10"}},
    {"ESC ESC", "\x1B\x1B", {Ar, 2, 5, 1}, {Ar, 2, 5, 1, 0, "FILEMENU /FG=12 /F=34"}},
    {"ESC ESC on an empty group", "\x1B\x1B", {G, 3, 1, 1},
     {G, 3, 1, 1, 0, "FILEMENU /FG=12 /F=34"}},
    {"ESC x ESC", "\x1Bx\x1B", {Ar, 2, 5, 1}, {Ar, 2, 5, 1, 0, nullptr}},
    {"ESC 8 ESC", "\x1B" "8\x1B", {Ar, 2, 5, 1}, {Ar, 2, 4, 1, 1, nullptr}},
    {"ESC [ A ESC", "\x1B[A\x1B", {Ar, 2, 5, 1}, {Ar, 2, 4, 1, 1, nullptr}},
    {"a byte 255 is no key", "\x1B\xFF\x1B", {Ar, 2, 5, 1},
     {Ar, 2, 5, 1, 0, "FILEMENU /FG=12 /F=34"}},
    {"lone NUL", kNul, {Ar, 2, 5, 1}, {Ar, 2, 5, 1, 0, nullptr}},
    // The cursor keys of today's terminals, on the area pane...
    {"area: VT220 Home", "\x1B[1~", {Ar, 2, 15, 6}, {Ar, 2, 1, 1, 1, nullptr}},
    {"area: rxvt Home", "\x1B[7~", {Ar, 2, 15, 6}, {Ar, 2, 1, 1, 1, nullptr}},
    {"area: VT220 End", "\x1B[4~", {Ar, 2, 15, 6}, {Ar, 2, 30, 21, 1, nullptr}},
    {"area: rxvt End", "\x1B[8~", {Ar, 2, 15, 6}, {Ar, 2, 30, 21, 1, nullptr}},
    {"area: xterm End", "\x1B[F", {Ar, 2, 15, 6}, {Ar, 2, 30, 21, 1, nullptr}},
    {"area: VT220 Page Up", "\x1B[5~", {Ar, 2, 15, 6}, {Ar, 2, 6, 6, 1, nullptr}},
    {"area: VT220 Page Down", "\x1B[6~", {Ar, 2, 15, 6}, {Ar, 2, 24, 21, 1, nullptr}},
    {"area: BBS terminal Page Up", "\x1B[V", {Ar, 2, 15, 6}, {Ar, 2, 6, 6, 1, nullptr}},
    {"area: BBS terminal Page Down", "\x1B[U", {Ar, 2, 15, 6}, {Ar, 2, 24, 21, 1, nullptr}},
    {"area: Insert and Delete", "\x1B[2~\x1B[3~", {Ar, 2, 15, 6}, {Ar, 2, 15, 6, 0, nullptr}},
    {"area: application up", "\x1BOA", {Ar, 2, 5, 1}, {Ar, 2, 4, 1, 1, nullptr}},
    {"area: application down", "\x1BOB", {Ar, 2, 5, 1}, {Ar, 2, 6, 1, 1, nullptr}},
    {"area: application left", "\x1BOD", {Ar, 2, 5, 1}, {G, 2, 5, 1, 1, nullptr}},
    {"area: application Home", "\x1BOH", {Ar, 2, 15, 6}, {Ar, 2, 1, 1, 1, nullptr}},
    {"area: application End", "\x1BOF", {Ar, 2, 15, 6}, {Ar, 2, 30, 21, 1, nullptr}},
    {"area: Ctrl up", "\x1B[1;5A", {Ar, 2, 5, 1}, {Ar, 2, 4, 1, 1, nullptr}},
    {"area: Shift down", "\x1B[1;2B", {Ar, 2, 5, 1}, {Ar, 2, 6, 1, 1, nullptr}},
    {"area: Ctrl left", "\x1B[1;5D", {Ar, 2, 5, 1}, {G, 2, 5, 1, 1, nullptr}},
    {"area: Ctrl Page Up", "\x1B[5;5~", {Ar, 2, 15, 6}, {Ar, 2, 6, 6, 1, nullptr}},
    {"area: Ctrl Page Down", "\x1B[6;5~", {Ar, 2, 15, 6}, {Ar, 2, 24, 21, 1, nullptr}},
    {"area: Page Down, Enter", "\x1B[6~\r", {Ar, 2, 15, 6},
     {Ar, 2, 24, 21, 1, "FILEMENU /FG=7 /F=29"}},
    // ...and on the group pane.
    {"group: VT220 Home", "\x1B[1~", {G, 3, 1, 1}, {G, 1, 1, 1, 1, nullptr}},
    {"group: VT220 End", "\x1B[4~", {G, 1, 1, 1}, {G, 3, 1, 1, 1, nullptr}},
    {"group: rxvt Home", "\x1B[7~", {G, 3, 1, 1}, {G, 1, 1, 1, 1, nullptr}},
    {"group: rxvt End", "\x1B[8~", {G, 1, 1, 1}, {G, 3, 1, 1, 1, nullptr}},
    {"group: xterm End", "\x1B[F", {G, 1, 1, 1}, {G, 3, 1, 1, 1, nullptr}},
    {"group: VT220 Page Up", "\x1B[5~", {G, 3, 1, 1}, {G, 1, 1, 1, 1, nullptr}},
    {"group: VT220 Page Down", "\x1B[6~", {G, 1, 1, 1}, {G, 3, 1, 1, 1, nullptr}},
    {"group: BBS terminal Page Up", "\x1B[V", {G, 3, 1, 1}, {G, 1, 1, 1, 1, nullptr}},
    {"group: BBS terminal Page Down", "\x1B[U", {G, 1, 1, 1}, {G, 3, 1, 1, 1, nullptr}},
    {"group: application up", "\x1BOA", {G, 2, 1, 1}, {G, 1, 1, 1, 1, nullptr}},
    {"group: application down", "\x1BOB", {G, 1, 1, 1}, {G, 2, 1, 1, 1, nullptr}},
    {"group: application right", "\x1BOC", {G, 1, 1, 1}, {Ar, 1, 1, 1, 1, nullptr}},
    {"group: application Home", "\x1BOH", {G, 3, 1, 1}, {G, 1, 1, 1, 1, nullptr}},
    {"group: application End", "\x1BOF", {G, 1, 1, 1}, {G, 3, 1, 1, 1, nullptr}},
    {"group: Ctrl right", "\x1B[1;5C", {G, 1, 1, 1}, {Ar, 1, 1, 1, 1, nullptr}},
    {"group: Ctrl down", "\x1B[1;5B", {G, 1, 1, 1}, {G, 2, 1, 1, 1, nullptr}},
    {"group: Ctrl End", "\x1B[1;5F", {G, 1, 1, 1}, {G, 3, 1, 1, 1, nullptr}},
    {"group: Insert", "\x1B[2~", {G, 1, 1, 1}, {G, 1, 1, 1, 0, nullptr}},
    {"group: Page Down onto a group without areas, Enter", "\x1B[6~\r", {G, 1, 1, 1},
     {G, 3, 1, 1, 1, nullptr}},
    {"group: down, Enter, Enter", "\x1B[1;5B\r\r", {G, 1, 1, 1},
     {Ar, 2, 1, 1, 2, "FILEMENU /FG=7 /F=6"}},
    // Held bytes that form no such key do what the classic rules make of them, one per
    // key pass.
    {"ESC [ 1 x", "\x1B[1x", {Ar, 2, 15, 6}, {Ar, 2, 30, 21, 1, nullptr}},
    {"ESC [ 8 x", "\x1B[8x", {Ar, 2, 15, 6}, {Ar, 2, 14, 6, 1, nullptr}},
    {"ESC [ 1 8 x", "\x1B[18x", {Ar, 2, 15, 6}, {Ar, 2, 29, 21, 2, nullptr}},
    {"ESC [ 6 ; 1 6 7", "\x1B[6;167", {Ar, 2, 15, 6}, {Ar, 2, 1, 1, 2, nullptr}},
    {"held 1, then ESC ESC", "\x1B[1\x1B\x1B", {Ar, 2, 15, 6},
     {Ar, 2, 30, 21, 1, "FILEMENU /FG=12 /F=34"}},
    {"held 2, then ESC [ 5 ~", "\x1B[2\x1B[5~", {Ar, 2, 15, 6}, {Ar, 2, 7, 7, 2, nullptr}},
    {"ESC [ 2 6 x", "\x1B[26x", {G, 1, 1, 1}, {Ar, 2, 1, 1, 1, nullptr}},
    // Function keys do nothing, and Enter after one picks the highlighted area.
    {"area: PuTTY F1", "\x1B[11~", {Ar, 2, 15, 6}, {Ar, 2, 15, 6, 0, nullptr}},
    {"group: PuTTY F4", "\x1B[14~", {G, 1, 1, 1}, {G, 1, 1, 1, 0, nullptr}},
    {"area: F5, Enter", "\x1B[15~\r", {Ar, 2, 15, 6}, {Ar, 2, 15, 6, 0, "FILEMENU /FG=7 /F=20"}},
    {"area: F13 and F14", "\x1B[25~\x1B[26~", {Ar, 2, 15, 6}, {Ar, 2, 15, 6, 0, nullptr}},
    {"area: Ctrl F8", "\x1B[19;5~", {Ar, 2, 15, 6}, {Ar, 2, 15, 6, 0, nullptr}},
    {"area: xterm F1, Ctrl F2", "\x1BOP\x1B[1;5Q", {Ar, 2, 15, 6}, {Ar, 2, 15, 6, 0, nullptr}},
    {"group: Linux console F2", "\x1B[[B", {G, 1, 1, 1}, {G, 1, 1, 1, 0, nullptr}},
    // The paging keys of SCO-mode keyboards.
    {"area: SCO Page Up", "\x1B[I", {Ar, 2, 15, 6}, {Ar, 2, 6, 6, 1, nullptr}},
    {"area: SCO Page Down", "\x1B[G", {Ar, 2, 15, 6}, {Ar, 2, 24, 21, 1, nullptr}},
    {"group: SCO Page Down", "\x1B[G", {G, 1, 1, 1}, {G, 3, 1, 1, 1, nullptr}},
    // rxvt's keys with a modifier held: the cursor and paging keys act, the function
    // keys do nothing.
    {"area: rxvt Shift End", "\x1B[8$", {Ar, 2, 15, 6}, {Ar, 2, 30, 21, 1, nullptr}},
    {"area: rxvt Ctrl Page Up", "\x1B[5^", {Ar, 2, 15, 6}, {Ar, 2, 6, 6, 1, nullptr}},
    {"area: rxvt Shift up, down, down", "\x1B[a\x1B[b\x1B[b", {Ar, 2, 15, 6},
     {Ar, 2, 16, 7, 3, nullptr}},
    {"group: rxvt Shift right", "\x1B[c", {G, 1, 1, 1}, {Ar, 1, 1, 1, 1, nullptr}},
    {"area: rxvt Ctrl F1, Shift F11, Ctrl Shift F5", "\x1B[11^\x1B[23$\x1B[15@",
     {Ar, 2, 15, 6}, {Ar, 2, 15, 6, 0, nullptr}},
    // Alt held: the key acts as it does alone.
    {"area: Alt Down", "\x1B\x1B[B", {Ar, 2, 5, 1}, {Ar, 2, 6, 1, 1, nullptr}},
    {"area: Alt F5, Enter", "\x1B\x1B[15~\r", {Ar, 2, 15, 6},
     {Ar, 2, 15, 6, 0, "FILEMENU /FG=7 /F=20"}},
    {"group: Alt Right", "\x1B\x1B[C", {G, 1, 1, 1}, {Ar, 1, 1, 1, 1, nullptr}},
    {"ESC ESC x", "\x1B\x1Bx", {Ar, 2, 5, 1}, {Ar, 2, 5, 1, 0, "FILEMENU /FG=12 /F=34"}},
    // Bytes after ESC "[" that went to the classic rules keep the sequence classic.
    {"ESC [ 5 5 I", "\x1B[55I", {Ar, 2, 15, 6}, {Ar, 2, 15, 6, 0, nullptr}},
    {"ESC [ 5 5 4 ~", "\x1B[554~", {Ar, 2, 15, 6}, {G, 2, 15, 6, 1, nullptr}},
};

void Prepare(SelectionDoor& s, const Start& start) {
  s.Select(start.group);
  s.door.selection.Focus = start.focus;
  s.door.selection.SelectedArea = start.area;
  s.door.selection.AreaTop = start.area_top;
}

void Check(SelectionDoor& s, LoopEnd end, const Expect& expect) {
  const SelectionState& state = s.door.selection;
  EXPECT_EQ(state.Focus, expect.focus);
  EXPECT_EQ(state.SelectedGroup, expect.group);
  EXPECT_EQ(state.SelectedArea, expect.area);
  EXPECT_EQ(state.AreaTop, expect.area_top);
  EXPECT_EQ(s.AreaPaneDraws(), expect.redraws + 1);
  if (expect.handback) {
    EXPECT_EQ(end, LoopEnd::HandedBack);
    EXPECT_EQ(s.door.decoder.Escape, EscapeState::HandedBack);
    EXPECT_EQ(s.HandedBackCommand(), expect.handback);
  } else {
    EXPECT_EQ(end, LoopEnd::InputExhausted);
    EXPECT_EQ(s.HandedBackCommand(), "MAIN");
  }
}

// How a test's bytes reach the loop: whole from the caller, or one byte per pass from
// the caller or the local keyboard.
struct Feed {
  const char* how;
  bool local;
  bool split;
};
constexpr Feed kFeeds[] = {{"remote, whole", false, false},
                           {"remote, split", false, true},
                           {"local", true, true}};

void AddChunks(std::vector<InputChunk>& chunks, const std::string& bytes, Feed feed) {
  if (!feed.split) {
    if (!bytes.empty()) chunks.push_back(InputChunk{bytes, ""});
    return;
  }
  for (char c : bytes)
    chunks.push_back(feed.local ? InputChunk{"", std::string(1, c)}
                                : InputChunk{std::string(1, c), ""});
}

// A fresh door with the fixture's catalogue, settings, caller and node menu.
void CopyDoor(const SelectionDoor& from, SelectionDoor& to) {
  to.door.catalogue = from.door.catalogue;
  to.door.settings = from.door.settings;
  to.door.caller = from.door.caller;
  to.WriteMenu(NodeMenuBytes("MAIN"));
}

// Every row from the caller, whole and one byte per pass; and from the local keyboard.
// Then nothing more comes: the pause passes. With type to find on, every row acts the
// same: the bytes of a sequence never search, and the letters the rows type alone find
// nothing in these names.
TEST_F(SelectionLoopTest, KeyTable) {
  for (const Row& row : kRows) {
    for (const Feed& feed : kFeeds) {
      for (const bool find : {false, true}) {
        SCOPED_TRACE(std::string(row.name) + ", " + feed.how + (find ? ", type to find" : ""));
        FakePlatform p;
        SelectionDoor door(p);
        CopyDoor(s, door);
        door.door.find.Enabled = find;
        Prepare(door, row.start);
        std::vector<InputChunk> chunks;
        AddChunks(chunks, row.bytes, feed);
        chunks.push_back(InputChunk{});
        Check(door, door.Run(chunks), row.expect);
      }
    }
  }
}

TEST_F(SelectionLoopTest, ExtendedKeys) {
  struct Case {
    const char* name;
    std::vector<InputChunk> chunks;
    Expect expect;
  };
  const Case cases[] = {
      {"NUL Up from the caller", {{kNul + "\x48", ""}}, {Ar, 2, 4, 1, 1, nullptr}},
      {"NUL Up on the keyboard", {{"", kNul + "\x48"}}, {Ar, 2, 4, 1, 1, nullptr}},
      {"NUL Down, Page Down, End", {{kNul + "\x50" + kNul + "\x51" + kNul + "\x4F", ""}},
       {Ar, 2, 30, 21, 3, nullptr}},
      {"NUL Home, Left, Right", {{kNul + "\x47" + kNul + "\x4B" + kNul + "\x4D", ""}},
       {Ar, 2, 1, 1, 3, nullptr}},
      {"NUL Page Up", {{kNul + "\x49", ""}}, {Ar, 2, 1, 1, 1, nullptr}},
      // The scan code must be waiting with its NUL; one that comes later is a letter.
      {"NUL, then 72 in a later pass", {{kNul, ""}, {"\x48", ""}}, {Ar, 2, 5, 1, 0, nullptr}},
      {"NUL, then ESC [ A", {{kNul, ""}, {"\x1B[A", ""}}, {Ar, 2, 4, 1, 1, nullptr}},
      {"unknown scan code", {{kNul + "\x52", ""}}, {Ar, 2, 5, 1, 0, nullptr}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform p;
    SelectionDoor door(p);
    CopyDoor(s, door);
    Prepare(door, {Ar, 2, 5, 1});
    Check(door, door.Run(c.chunks), c.expect);
  }
}

// ESC [ 1 ; 5 x: the x shows the held [ 1 ; 5 was no key. The "[" goes to the classic
// rules in the pass that took the x; the 1 (End), the ";", the "5" and the x follow, a
// key pass each whose time-slice release waits for nothing. A release with a key under
// way (after the first "[", the 1, the ";", the "5", and after the second ESC [ and
// its 6) waits at most the pause for its next byte; every other release waits without
// a limit.
TEST_F(SelectionLoopTest, GivenBackBytesTakeKeyPassesThatDoNotWait) {
  Prepare(s, {Ar, 2, 15, 6});
  EXPECT_EQ(s.Run({{"\x1B[1;5x", ""}, {"\x1B[6", ""}}), LoopEnd::InputExhausted);
  EXPECT_EQ(s.door.selection.SelectedArea, 30);
  EXPECT_EQ(s.AreaPaneDraws(), 2);
  const std::vector<uint32_t>& limits = platform.time_slice_limits;
  ASSERT_FALSE(limits.empty());
  EXPECT_EQ(limits.back(), kKeyPauseMs);
  EXPECT_EQ(std::count(limits.begin(), limits.end(), 0u), 4);
  EXPECT_EQ(std::count(limits.begin(), limits.end(), kKeyPauseMs), 6);
  EXPECT_EQ(std::count(limits.begin(), limits.end(), kWaitWithoutLimit),
            static_cast<std::ptrdiff_t>(limits.size()) - 10);
  const DecoderState& decoder = s.door.decoder;
  EXPECT_EQ(std::string(decoder.Pending.begin(), decoder.Pending.begin() + decoder.PendingCount),
            "[6");
}

// Keys left unfinished: after the pause (an input chunk that brings nothing) the held
// bytes act by the classic rules; then the bytes after it. Fed whole, one byte per
// pass, and from the local keyboard.
TEST_F(SelectionLoopTest, AKeyLeftUnfinishedActsAfterThePause) {
  struct PausedRow {
    const char* name;
    std::string before, after;
    Start start;
    Expect expect;
  };
  const PausedRow rows[] = {
      {"ESC [ 6", "\x1B[6", "", {G, 1, 1, 1}, {Ar, 1, 1, 1, 1, nullptr}},
      {"ESC [ 1", "\x1B[1", "", {Ar, 2, 15, 6}, {Ar, 2, 30, 21, 1, nullptr}},
      {"ESC [ 2 6", "\x1B[26", "", {G, 1, 1, 1}, {Ar, 2, 1, 1, 1, nullptr}},
      {"ESC [ 6, pause, ~", "\x1B[6", "~", {G, 1, 1, 1}, {Ar, 1, 1, 1, 1, nullptr}},
      {"ESC O 8, pause, Enter", "\x1BO8", "\r", {Ar, 2, 15, 6},
       {Ar, 2, 14, 6, 1, "FILEMENU /FG=7 /F=19"}},
      {"ESC [ 1 5, pause, ESC ESC", "\x1B[15", "\x1B\x1B", {Ar, 2, 15, 6},
       {Ar, 2, 30, 21, 1, "FILEMENU /FG=12 /F=34"}},
      {"ESC [ 2", "\x1B[2", "", {Ar, 2, 5, 1}, {Ar, 2, 6, 1, 1, nullptr}},
      {"ESC [ 2 5, pause, B", "\x1B[25", "B", {Ar, 2, 15, 6}, {Ar, 2, 16, 7, 1, nullptr}},
      {"ESC [ 5, pause, 1 ~", "\x1B[5", "1~", {Ar, 2, 15, 6}, {Ar, 2, 30, 21, 1, nullptr}},
      {"ESC, pause, ESC [ B", "\x1B", "\x1B[B", {Ar, 2, 5, 1}, {Ar, 2, 6, 1, 1, nullptr}},
      {"ESC, pause, ESC", "\x1B", "\x1B", {Ar, 2, 5, 1},
       {Ar, 2, 5, 1, 0, "FILEMENU /FG=12 /F=34"}},
  };
  for (const PausedRow& row : rows) {
    for (const Feed& feed : kFeeds) {
      SCOPED_TRACE(std::string(row.name) + ", " + feed.how);
      FakePlatform p;
      SelectionDoor door(p);
      CopyDoor(s, door);
      Prepare(door, row.start);
      std::vector<InputChunk> chunks;
      AddChunks(chunks, row.before, feed);
      chunks.push_back(InputChunk{});  // nothing comes: the pause passes
      AddChunks(chunks, row.after, feed);
      chunks.push_back(InputChunk{});
      Check(door, door.Run(chunks), row.expect);
    }
  }
}

// The pause as a boundary pair: a byte 249 ms after the last one still completes the
// key (ESC [ 6 ~, Page Down); with nothing for 250 ms the held "6" acts (the focus goes
// to the area pane) and a "~" after it does nothing. Only the wait of a key under way
// has the pause as its limit.
TEST_F(SelectionLoopTest, ThePauseIsABoundaryPair) {
  for (uint32_t after_ms : {249u, 250u}) {
    SCOPED_TRACE(after_ms);
    FakePlatform p;
    SelectionDoor door(p);
    CopyDoor(s, door);
    Prepare(door, {G, 1, 1, 1});
    int waits = 0;
    // Called at every release that finds nothing waiting.
    p.on_time_slice = [&waits, after_ms](FakePlatform& fake) {
      if (!fake.fossil.received.empty() || fake.time_slice_limits.back() == 0) return;
      switch (waits++) {
        case 0:
          for (char c : std::string("\x1B[6")) fake.fossil.received.push_back(static_cast<uint8_t>(c));
          break;
        case 1:
          EXPECT_EQ(fake.time_slice_limits.back(), kKeyPauseMs);
          fake.clock_ms += after_ms;
          if (after_ms < kKeyPauseMs) fake.fossil.received.push_back('~');
          break;
        case 2:
          if (after_ms == kKeyPauseMs) fake.fossil.received.push_back('~');
          break;
        default:
          EXPECT_EQ(fake.time_slice_limits.back(), kWaitWithoutLimit);
          throw InputExhausted{};
      }
    };
    try {
      RunSelectionLoop(door.door);
    } catch (const InputExhausted&) {
    }
    const SelectionState& state = door.door.selection;
    if (after_ms < kKeyPauseMs) {
      EXPECT_EQ(state.Focus, G);
      EXPECT_EQ(state.SelectedGroup, 3);  // Page Down on the group pane
    } else {
      EXPECT_EQ(state.Focus, Ar);
      EXPECT_EQ(state.SelectedGroup, 1);
    }
    EXPECT_EQ(KeyPauseLeft(door.door.decoder, p.clock_ms), kWaitWithoutLimit);
  }
}

TEST_F(SelectionLoopTest, LocalKeyWinsAndTheCallersByteIsLost) {
  Prepare(s, {Ar, 2, 5, 1});
  EXPECT_EQ(s.Run({{"8", "2"}}), LoopEnd::InputExhausted);
  EXPECT_EQ(s.door.selection.SelectedArea, 6);
  EXPECT_TRUE(platform.fossil.received.empty());
  EXPECT_TRUE(s.door.sysop.LocalKeySeen);
  EXPECT_EQ(s.AreaPaneDraws(), 2);
}

TEST_F(SelectionLoopTest, MessageModeHandsBackMessageNumbers) {
  s.door.Kind = CatalogueKind::MessageAreas;
  Prepare(s, {Ar, 2, 5, 1});
  EXPECT_EQ(s.Run({{"\x1B\x1B", ""}, {}}), LoopEnd::HandedBack);
  EXPECT_EQ(s.HandedBackCommand(), "MSGMENU /MG=56 /M=78");

  FakePlatform p;
  SelectionDoor enter(p);
  enter.door.catalogue = s.door.catalogue;
  enter.door.settings = s.door.settings;
  enter.door.Kind = CatalogueKind::MessageAreas;
  enter.WriteMenu(NodeMenuBytes("MAIN"));
  Prepare(enter, {Ar, 1, 3, 1});
  EXPECT_EQ(enter.Run({{"\r", ""}}), LoopEnd::HandedBack);
  EXPECT_EQ(enter.HandedBackCommand(), "MSGMENU /MG=4 /M=3");
}

// The hand-back ends the loop at once: no redraw after it, no further key read.
TEST_F(SelectionLoopTest, HandBackEndsTheLoopWithoutRedraw) {
  Prepare(s, {Ar, 2, 5, 1});
  EXPECT_EQ(s.Run({{"\r8", ""}}), LoopEnd::HandedBack);
  EXPECT_EQ(s.AreaPaneDraws(), 1);
  ASSERT_EQ(platform.fossil.received.size(), 1u);
  EXPECT_TRUE(s.door.selection.RedrawNeeded);
}

TEST_F(SelectionLoopTest, CarrierLossStopsWithoutHandBack) {
  Prepare(s, {Ar, 2, 5, 1});
  platform.fossil.received = {'8'};
  platform.on_time_slice = [](FakePlatform& p) {
    if (p.fossil.received.empty()) p.fossil.carrier = false;
  };
  try {
    RunSelectionLoop(s.door);
    FAIL() << "the loop returned";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  EXPECT_EQ(s.door.selection.SelectedArea, 4);
  EXPECT_EQ(s.HandedBackCommand(), "MAIN");
  ASSERT_FALSE(platform.messages.empty());
  EXPECT_NE(platform.messages.back().find("Carrier lost"), std::string::npos);
}

// The carrier is tested before the data: a dropped line with a byte waiting stops.
TEST_F(SelectionLoopTest, CarrierTestedBeforeData) {
  Prepare(s, {Ar, 2, 5, 1});
  platform.fossil.carrier = false;
  platform.fossil.received = {'\r'};
  EXPECT_EQ(s.Run({}), LoopEnd::CarrierLost);
  EXPECT_EQ(s.HandedBackCommand(), "MAIN");
  EXPECT_EQ(platform.fossil.received.size(), 1u);
}

// Without a caller the loop makes no driver request at all and keys come from the
// keyboard only.
TEST_F(SelectionLoopTest, LocalOnlyRunNeverAsksTheDriver) {
  s.door.term.OutputMode = kOutputLocalOnly;
  platform.fossil.carrier = false;
  Prepare(s, {Ar, 2, 5, 1});
  EXPECT_EQ(s.Run({{"", "2"}, {"", kNul + "\x48"}}), LoopEnd::InputExhausted);
  EXPECT_EQ(s.door.selection.SelectedArea, 5);
  EXPECT_TRUE(platform.fossil.requests.empty());
  EXPECT_TRUE(platform.fossil.sent.empty());
  EXPECT_EQ(platform.Row(4).substr(40, 8), "Seven 6 ");
}

// Function keys from the caller act only after a key on the local keyboard; they
// never cause a redraw and never reach the caller.
TEST_F(SelectionLoopTest, SysopKeysNeedALocalKey) {
  Prepare(s, {Ar, 2, 5, 1});
  s.door.caller.SecurityLevel = 4321;
  EXPECT_EQ(s.Run({{kNul + "\x3B", ""}}), LoopEnd::InputExhausted);
  EXPECT_FALSE(s.door.sysop.LocalKeySeen);
  EXPECT_EQ(platform.Row(25).find("4321"), std::string::npos);

  const std::string sent = platform.fossil.sent;
  EXPECT_EQ(s.Run({{"", "x"}, {kNul + "\x3B", ""}}), LoopEnd::InputExhausted);
  EXPECT_TRUE(s.door.sysop.LocalKeySeen);
  EXPECT_NE(platform.Row(25).find("4321"), std::string::npos);
  EXPECT_EQ(s.door.term.OutputMode, kOutputBoth);
  // The second run starts with its own redraw pass and adds no other; it draws what the
  // caller has already, so the caller's line carries nothing more.
  EXPECT_EQ(s.AreaPaneDraws(), 2);
  EXPECT_EQ(platform.fossil.sent, sent);
}

TEST_F(SelectionLoopTest, SysopKeysInALocalOnlyRun) {
  s.door.term.OutputMode = kOutputLocalOnly;
  s.door.caller.SecurityLevel = 4321;
  Prepare(s, {Ar, 2, 5, 1});
  EXPECT_EQ(s.Run({{"", kNul + "\x3B"}}), LoopEnd::InputExhausted);
  EXPECT_TRUE(s.door.sysop.LocalKeySeen);
  EXPECT_NE(platform.Row(25).find("4321"), std::string::npos);
}

// An empty group list is a working screen: nothing moves, Enter does nothing and two
// ESC keys hand back where the caller was.
TEST(SelectionLoopEmpty, NoGroups) {
  FakePlatform platform;
  SelectionDoor s(platform);
  s.door.DescriptionsEnabled = true;
  s.door.StatsIndex = 0;  // the statistics line on; with no area it reads nothing
  s.door.caller.FileGroup = 3;
  s.door.caller.FileArea = 8;
  s.WriteMenu(NodeMenuBytes("MAIN"));
  s.Select(0, 0);
  EXPECT_EQ(s.Run({{"\r2\x1B[B" + kNul + "\x50" + "3\x1B[C", ""}}), LoopEnd::InputExhausted);
  EXPECT_EQ(s.door.selection.Focus, ListFocus::GroupPane);
  EXPECT_EQ(s.door.selection.SelectedGroup, 0);
  EXPECT_EQ(s.AreaPaneDraws(), 1);
  EXPECT_EQ(platform.Row(4).substr(40, 7), "<empty>");
  EXPECT_EQ(s.Run({{"\x1B\x1B", ""}, {}}), LoopEnd::HandedBack);
  EXPECT_EQ(s.HandedBackCommand(), "FILEMENU /FG=3 /F=8");
}

}  // namespace
}  // namespace vanto::testing
