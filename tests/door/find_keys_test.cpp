// Type to find in the selection loop on the fake platform: what typed keys do to the
// highlight, the search text in the statistics line's place, the bell, Backspace, the
// pause, and the bytes one keystroke sends.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "door/find_keys.h"
#include "door/find_search.h"
#include "door/selection_fixture.h"

namespace vanto::testing {
namespace {

const ListFocus G = ListFocus::GroupPane;
const ListFocus Ar = ListFocus::AreaPane;

// One key (or a few bytes at once) from the caller, after_ms after the one before.
struct Typed {
  std::string bytes;
  uint32_t after_ms = 100;
  // Handed in at the wait's end even when that wait had a shorter limit: the key was
  // there when the door looked, however late.
  bool at_once = false;
};

// Keys one at a time, 100 ms apart.
std::vector<Typed> OneByOne(const std::string& keys) {
  std::vector<Typed> typed;
  for (char c : keys) typed.push_back({std::string(1, c)});
  return typed;
}

struct Start {
  ListFocus focus;
  uint8_t group;
  uint8_t area = 1;
  uint16_t area_top = 1;
};

// Six groups; Utilities holds five areas, Games two, Übersetzungen one. Type to find on.
struct FindDoor {
  FakePlatform platform;
  SelectionDoor s{platform};
  // The caller's bytes on the line when each key was handed in, and at the end.
  std::vector<size_t> sent_marks;

  FindDoor() {
    const char* const groups[] = {"Utilities", "Games", "Graphics & Art", "Programming",
                                  ("\x9A" "bersetzungen"), "Demoscene"};
    for (uint16_t g = 1; g <= 6; ++g) s.AddGroup(g, groups[g - 1]);
    const char* const utilities[] = {"Archivers", "Disk tools", "Editors", "Viewers", "Shells"};
    for (uint16_t a = 1; a <= 5; ++a) s.AddArea(a, utilities[a - 1], 1);
    s.AddArea(6, "Doom", 2);
    s.AddArea(7, "Quake", 2);
    s.AddArea(8, "\x8E" "rger", 5);
    s.door.find.Enabled = true;
    s.WriteMenu(NodeMenuBytes("MAIN"));
  }

  void Prepare(const Start& start) {
    s.Select(start.group);
    s.door.selection.Focus = start.focus;
    s.door.selection.SelectedArea = start.area;
    s.door.selection.AreaTop = start.area_top;
  }

  // Runs the loop with the keys handed in at their times: a wait with a limit shorter
  // than the time to the next key passes whole, as the real clock would.
  LoopEnd Run(const std::vector<Typed>& typed) {
    std::deque<Typed> pending(typed.begin(), typed.end());
    platform.on_time_slice = [this, pending](FakePlatform& p) mutable {
      if (!p.fossil.received.empty() || !p.keys.empty()) return;
      const uint32_t limit = p.time_slice_limits.back();
      if (limit == 0) return;
      if (pending.empty()) throw InputExhausted{};
      Typed& next = pending.front();
      if (!next.at_once && limit != kWaitWithoutLimit && next.after_ms >= limit) {
        next.after_ms -= limit;  // the fake moves its clock by the whole wait
        return;
      }
      p.clock_ms += next.after_ms;
      sent_marks.push_back(p.fossil.sent.size());
      for (char c : next.bytes) p.fossil.received.push_back(static_cast<uint8_t>(c));
      pending.pop_front();
    };
    try {
      RunSelectionLoop(s.door);
      return LoopEnd::HandedBack;
    } catch (const InputExhausted&) {
      sent_marks.push_back(platform.fossil.sent.size());
      return LoopEnd::InputExhausted;
    }
  }

  // What the line carried for key k (from 0) and the redraw it caused.
  std::string SentFor(size_t k) const {
    return platform.fossil.sent.substr(sent_marks.at(k), sent_marks.at(k + 1) - sent_marks.at(k));
  }
  uint32_t Bells() const { return s.CallerFrame().bells; }
};

struct Expect {
  ListFocus focus;
  uint8_t group;
  uint8_t area;
  uint16_t area_top;
  std::string text;  // the search text afterwards
  int redraws;       // redraw passes after the first
  uint32_t bells;
};

struct Row {
  const char* name;
  Start start;
  std::string keys;  // one at a time, 100 ms apart
  Expect expect;
};

TEST(FindKeys, TypedKeys) {
  const Row rows[] = {
      {"a letter", {G, 1}, "g", {G, 2, 1, 1, "g", 1, 0}},
      {"a longer prefix", {G, 1}, "gra", {G, 3, 1, 1, "gra", 3, 0}},
      {"no prefix: the name that holds it", {G, 1}, "gram", {G, 4, 1, 1, "gram", 4, 0}},
      {"upper case", {G, 1}, "GRA", {G, 3, 1, 1, "GRA", 3, 0}},
      {"a CP437 capital by its small letter", {G, 1}, "\x81", {G, 5, 1, 1, "\x81", 1, 0}},
      {"round past the end", {G, 5}, "ut", {G, 1, 1, 1, "ut", 2, 0}},
      {"nothing found: the bell, nothing drawn", {G, 1}, "x", {G, 1, 1, 1, "", 0, 1}},
      {"a key that finds nothing is not kept", {G, 1}, "gzr", {G, 3, 1, 1, "gr", 2, 1}},
      {"Backspace takes the highlight back", {G, 1}, "gra\b", {G, 3, 1, 1, "gr", 4, 0}},
      {"Backspace to where the search began", {G, 1}, "gra\b\b\b", {G, 1, 1, 1, "", 6, 0}},
      {"DEL is Backspace", {G, 1}, "gram\x7F", {G, 3, 1, 1, "gra", 5, 0}},
      {"Backspace without a search", {G, 1}, "\b\x7F", {G, 1, 1, 1, "", 0, 0}},
      {"a keypad digit acts and ends the search", {G, 1}, "g2g", {G, 2, 1, 1, "g", 3, 0}},
      {"ESC, then a letter as itself", {G, 1}, "\x1Bg", {G, 2, 1, 1, "g", 1, 0}},
      {"the area pane, scrolled back", {Ar, 1, 3, 2}, "arch", {Ar, 1, 1, 1, "arch", 4, 0}},
      {"the area pane, scrolled on", {Ar, 1, 3, 2}, "sh", {Ar, 1, 5, 4, "sh", 2, 0}},
      {"the group pane finds no area", {G, 1}, "v", {G, 1, 1, 1, "", 0, 1}},
      {"the area pane finds only the group's", {Ar, 1, 3, 2}, "q", {Ar, 1, 3, 2, "", 0, 1}},
      {"the area pane finds no group", {Ar, 1, 3, 2}, "u", {Ar, 1, 3, 2, "", 0, 1}},
      {"a cursor sequence is no search", {Ar, 1, 3, 2}, "\x1B[A", {Ar, 1, 2, 2, "", 1, 0}},
      {"Right ends the search", {G, 1}, "g\x1B[C", {Ar, 2, 1, 1, "", 2, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FindDoor t;
    t.Prepare(row.start);
    ASSERT_EQ(t.Run(OneByOne(row.keys)), LoopEnd::InputExhausted);
    const SelectionState& state = t.s.door.selection;
    EXPECT_EQ(state.Focus, row.expect.focus);
    EXPECT_EQ(state.SelectedGroup, row.expect.group);
    EXPECT_EQ(state.SelectedArea, row.expect.area);
    EXPECT_EQ(state.AreaTop, row.expect.area_top);
    EXPECT_EQ(t.s.door.find.Text, row.expect.text);
    EXPECT_EQ(t.s.AreaPaneDraws(), row.expect.redraws + 1);
    EXPECT_EQ(t.Bells(), row.expect.bells);
  }
}

// The statistics line's place is 20 cells at column 43 of row 20: "Find: " in the
// focused pane's colours for its other lines, the text in its highlight's, blanks to the
// end; given back as blanks in those colours. Only what changed goes out.
TEST(FindKeys, TheTextStandsInTheStatisticsLinesPlaceInThePanesColours) {
  FindDoor t;
  t.s.door.colours.areas.normal.fg = 3;
  t.s.door.colours.areas.selected.bg = 1;
  t.Prepare({G, 1});
  ASSERT_EQ(t.Run(OneByOne("gam\x1B[Cq\b")), LoopEnd::InputExhausted);
  ASSERT_EQ(t.sent_marks.size(), 9u);
  const std::string line = At(43, 20);
  const std::string first = t.SentFor(0);
  EXPECT_EQ(first.substr(first.find(line)), line + "\x1B[0;37;40mFind: \x1B[1;41mg");
  // The highlight stays on Games: each key is one more cell, where the pen already is.
  EXPECT_EQ(t.SentFor(1), "a");
  EXPECT_EQ(t.SentFor(2), "m");
  // Right ends the search: the line is blank again.
  const std::string right = t.SentFor(5);
  EXPECT_EQ(right.substr(right.find(line)), line + "\x1B[0;37;40m\x1B[K");
  // In the area pane, its colours: Quake found, then taken back to Doom by Backspace.
  const std::string q = t.SentFor(6);
  EXPECT_EQ(q.substr(q.find(line)), line + "\x1B[0;36;40mFind: \x1B[1;37;44mq");
  const std::string back = t.SentFor(7);
  EXPECT_EQ(back.substr(back.find(line)), line + "       ");
  EXPECT_EQ(t.s.door.selection.SelectedArea, 1);
  EXPECT_EQ(LinesDiffer(t.s.CallerFrame(), {{43, 20, 0x03, "", 20}}), "");
  EXPECT_TRUE(t.s.ScreensAgree());
}

// A key that finds nothing sends the bell alone; Backspace with no search sends nothing.
TEST(FindKeys, AKeyThatChangesNothingSendsNoFrame) {
  FindDoor t;
  t.Prepare({G, 1});
  ASSERT_EQ(t.Run(OneByOne("x\b5")), LoopEnd::InputExhausted);
  EXPECT_EQ(t.SentFor(0), "\x07");
  EXPECT_EQ(t.SentFor(1), "");
  EXPECT_EQ(t.SentFor(2), "");
  EXPECT_EQ(t.s.AreaPaneDraws(), 1);
}

// 1.5 s after the last key the search ends and its line is cleared; a key a moment
// sooner still adds to it. A key the door finds only after the pause, however it
// came, begins a new search.
TEST(FindKeys, ThePause) {
  // The second key is "a": "ga" stays on Games; "a" alone goes on to Graphics & Art.
  struct Case {
    const char* name;
    uint32_t after_ms;
    bool at_once;
    uint8_t group;
    const char* text;
    int redraws;
  };
  const Case cases[] = {
      {"a moment before", kFindPauseMs - 1, false, 2, "ga", 2},
      {"after the pause", kFindPauseMs, false, 3, "a", 3},
      {"found only after the pause", kFindPauseMs, true, 3, "a", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FindDoor t;
    t.Prepare({G, 1});
    ASSERT_EQ(t.Run({Typed{"g"}, Typed{"a", c.after_ms, c.at_once}}), LoopEnd::InputExhausted);
    EXPECT_EQ(t.s.door.selection.SelectedGroup, c.group);
    EXPECT_EQ(t.s.door.find.Text, c.text);
    EXPECT_EQ(t.s.AreaPaneDraws(), c.redraws + 1);
    // Only a search under way asks the wait for a limit, the pause.
    const std::vector<uint32_t>& limits = t.platform.time_slice_limits;
    EXPECT_EQ(limits.front(), kWaitWithoutLimit);
    EXPECT_EQ(limits.back(), kFindPauseMs);
  }
  FindDoor t;
  t.Prepare({G, 1});
  ASSERT_EQ(t.Run({{"g"}, {"\x1B[B", kFindPauseMs + 100}}), LoopEnd::InputExhausted);
  // The line cleared at the pause, before Down came.
  const std::string cleared = At(43, 20) + "\x1B[0;37;40m\x1B[K";
  const std::string until_down = t.SentFor(0);
  ASSERT_GE(until_down.size(), cleared.size());
  EXPECT_EQ(until_down.substr(until_down.size() - cleared.size()), cleared);
  EXPECT_EQ(t.s.door.selection.SelectedGroup, 3);
}

TEST(FindKeys, OffLettersDoNothing) {
  FindDoor t;
  t.s.door.find.Enabled = false;
  t.Prepare({G, 1});
  ASSERT_EQ(t.Run(OneByOne("gra\b")), LoopEnd::InputExhausted);
  EXPECT_EQ(t.s.door.selection.SelectedGroup, 1);
  EXPECT_EQ(t.s.AreaPaneDraws(), 1);
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(t.SentFor(k), "") << k;
  EXPECT_EQ(t.Bells(), 0u);
}

TEST(FindKeys, TheSetting) {
  const struct {
    std::optional<std::string> value;
    bool on;
    const char* message;
  } cases[] = {
      {std::nullopt, false, nullptr},
      {"", false, nullptr},
      {"0", false, nullptr},
      {"1", true, nullptr},
      {"yes", false, "vanto: VANTO_FIND=\"yes\" is neither \"1\" nor \"0\"; typing finds nothing"},
      {" 1", false, "vanto: VANTO_FIND=\" 1\" is neither \"1\" nor \"0\"; typing finds nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("unset"));
    FakePlatform platform;
    if (c.value) platform.environment["VANTO_FIND"] = *c.value;
    DoorContext door(platform);
    ReadFindSetting(door);
    EXPECT_EQ(door.find.Enabled, c.on);
    if (c.message) {
      EXPECT_EQ(platform.standard_error, std::vector<std::string>{c.message});
    } else {
      EXPECT_TRUE(platform.standard_error.empty());
    }
  }
}

}  // namespace
}  // namespace vanto::testing
