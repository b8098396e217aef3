// The eight moves of the selection screen: highlight, window top and the flags each
// sets, in both panes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/selection_actions.h"

namespace vanto::testing {
namespace {

using A = SelectionAction;

// Steps of a walk run one after another on the same state, so the highlight and top expected here
// are also where the next step starts.
struct Step {
  A action;
  int s, t;   // expected highlight and top afterwards
  // Acting is not the same as moving: in a one-line pane a page from entry 3 of 5 stays on 3 and
  // still sets the flags, while a page down on the last entry sets none.
  bool acts;  // whether the action set the pane's flags
};

// One list and pane size with a starting position, written without naming a pane so that the same
// numbers serve both. Positions count from 1; an empty list has highlight 0.
struct Walk {
  const char* name;
  int n, r, s, t;  // count, pane rows, starting highlight and top
  std::vector<Step> steps;
};

// Labels the failing step in the trace. The switch has no default, so a compiler that warns about
// unhandled enumerators points out a new action missing here.
const char* Name(A a) {
  switch (a) {
    case A::Home: return "Home";
    case A::End: return "End";
    case A::LineUp: return "LineUp";
    case A::LineDown: return "LineDown";
    case A::PageUp: return "PageUp";
    case A::PageDown: return "PageDown";
    case A::FocusGroupPane: return "FocusGroupPane";
    case A::FocusAreaPane: return "FocusAreaPane";
  }
  return "?";
}

// A page moves the highlight by rows - 1 and puts it on the first row, as far as the list allows.
// With 30 entries and 10 rows, paging down from 1 gives 10, 19 and 28, then stops at 30. The top
// goes no further than count - rows + 1, here 30 - 10 + 1 = 21, so 28 appears on the eighth row
// rather than the first. A list shorter than its pane keeps its top at 1.
const std::vector<Walk> kWalks = {
    {"page down to the end", 30, 10, 1, 1,
     {{A::PageDown, 10, 10, true}, {A::PageDown, 19, 19, true}, {A::PageDown, 28, 21, true},
      {A::PageDown, 30, 21, true}, {A::PageDown, 30, 21, false}}},
    {"page up to the start", 30, 10, 30, 21,
     {{A::PageUp, 21, 21, true}, {A::PageUp, 12, 12, true}, {A::PageUp, 3, 3, true},
      {A::PageUp, 1, 1, true}, {A::PageUp, 1, 1, false}}},
    {"line down scrolls at the last row", 30, 10, 10, 1, {{A::LineDown, 11, 2, true}}},
    {"line down inside the window", 30, 10, 4, 1, {{A::LineDown, 5, 1, true}}},
    {"line up scrolls at the first row", 30, 10, 2, 2, {{A::LineUp, 1, 1, true}}},
    {"line up inside the window", 30, 10, 12, 5, {{A::LineUp, 11, 5, true}}},
    {"end of a short list", 5, 10, 1, 1, {{A::End, 5, 1, true}, {A::End, 5, 1, false}}},
    {"end of a long list, then home", 30, 10, 1, 1,
     {{A::End, 30, 21, true}, {A::Home, 1, 1, true}, {A::Home, 1, 1, false}}},
    {"no move past either end", 30, 10, 1, 1,
     {{A::LineUp, 1, 1, false}, {A::End, 30, 21, true}, {A::LineDown, 30, 21, false}}},
    {"page down in a short list", 5, 10, 2, 1,
     {{A::PageDown, 5, 1, true}, {A::PageDown, 5, 1, false}}},
    {"page down in a list as long as the pane", 10, 10, 1, 1, {{A::PageDown, 10, 1, true}}},
    {"page down just short of the end", 30, 10, 20, 11, {{A::PageDown, 29, 21, true}}},
    {"one-line pane pages by nothing", 5, 1, 3, 3,
     {{A::PageUp, 3, 3, true}, {A::PageDown, 3, 3, true}, {A::LineDown, 4, 4, true}}},
    {"one-line pane at the ends", 5, 1, 1, 1,
     {{A::PageUp, 1, 1, false}, {A::End, 5, 5, true}, {A::PageDown, 5, 5, false}}},
    // A pane of 0 rows moves like a pane of 1.
    {"zero-row pane", 5, 0, 1, 1,
     {{A::LineDown, 2, 2, true}, {A::PageDown, 2, 2, true}, {A::End, 5, 5, true}}},
    {"one entry", 1, 10, 1, 1,
     {{A::Home, 1, 1, false}, {A::End, 1, 1, false}, {A::PageUp, 1, 1, false},
      {A::PageDown, 1, 1, false}, {A::LineDown, 1, 1, false}}},
    // The group count may be 255 and the visible count as well: the top still fits.
    {"full 8-bit list", 255, 10, 1, 1,
     {{A::End, 255, 246, true}, {A::PageUp, 246, 246, true}, {A::LineDown, 247, 246, true}}},
    {"empty list", 0, 10, 0, 0,
     {{A::Home, 0, 0, false}, {A::End, 0, 0, false}, {A::LineUp, 0, 0, false},
      {A::LineDown, 0, 0, false}, {A::PageUp, 0, 0, false}, {A::PageDown, 0, 0, false}}},
    {"empty list with a top of 1", 0, 10, 0, 1,
     {{A::LineUp, 0, 1, false}, {A::LineDown, 0, 1, false}}},
};

// The same walks in either pane; only the flags differ.
TEST(SelectionActions, WalksInBothPanes) {
  for (ListFocus focus : {ListFocus::AreaPane, ListFocus::GroupPane}) {
    for (const Walk& walk : kWalks) {
      SCOPED_TRACE(std::string(walk.name) +
                   (focus == ListFocus::AreaPane ? " (area pane)" : " (group pane)"));
      // A new state for each walk, so nothing carries over from the walk before or from the other
      // pane.
      SelectionState state;
      state.Focus = focus;
      // Both panes get the same height, so the expected tops hold whichever pane has the focus.
      PaneRows rows{static_cast<uint8_t>(walk.r), static_cast<uint8_t>(walk.r)};
      if (focus == ListFocus::AreaPane) {
        state.VisibleCount = static_cast<uint16_t>(walk.n);
        state.SelectedArea = static_cast<uint8_t>(walk.s);
        state.AreaTop = static_cast<uint16_t>(walk.t);
        // The other pane's fields must stay as they are.
        state.GroupCount = 7;
        state.SelectedGroup = 3;
        state.GroupTop = 2;
      } else {
        state.GroupCount = static_cast<uint8_t>(walk.n);
        state.SelectedGroup = static_cast<uint8_t>(walk.s);
        state.GroupTop = static_cast<uint8_t>(walk.t);
        // The highlight and top set here must survive group moves: PerformAction only reports the
        // new group through GroupChanged and leaves the area position alone.
        state.VisibleCount = 9;
        state.SelectedArea = 4;
        state.AreaTop = 2;
      }
      for (const Step& step : walk.steps) {
        SCOPED_TRACE(Name(step.action));
        // Actions only ever set flags, so they are cleared before each step. Otherwise the last
        // page down at entry 30, which expects none, would still see those of the step before.
        state.RedrawNeeded = state.GroupChanged = state.GroupPaneDirty = false;
        PerformAction(state, step.action, rows);
        bool group = focus == ListFocus::GroupPane;
        EXPECT_EQ(group ? state.SelectedGroup : state.SelectedArea, step.s);
        EXPECT_EQ(group ? state.GroupTop : state.AreaTop, step.t);
        EXPECT_EQ(state.RedrawNeeded, step.acts);
        // The area list depends on the group, so only a group move that acts may report a change;
        // a move in the area pane must leave this false.
        EXPECT_EQ(state.GroupChanged, group && step.acts);
        EXPECT_EQ(state.GroupPaneDirty, group && step.acts);
        EXPECT_EQ(state.Focus, focus);
        if (group) {
          EXPECT_EQ(state.SelectedArea, 4);
          EXPECT_EQ(state.AreaTop, 2);
        } else {
          EXPECT_EQ(state.SelectedGroup, 3);
          EXPECT_EQ(state.GroupTop, 2);
        }
      }
    }
  }
}

// A focus move acts only if the focus really changes, and the area pane accepts it only when it
// has at least one visible area.
TEST(SelectionActions, FocusMoves) {
  struct Case {
    const char* name;
    ListFocus from;
    uint16_t visible;
    A action;
    ListFocus to;
    bool acts;
  };
  const Case cases[] = {
      {"to the area pane", ListFocus::GroupPane, 3, A::FocusAreaPane, ListFocus::AreaPane, true},
      {"not to an empty area pane", ListFocus::GroupPane, 0, A::FocusAreaPane,
       ListFocus::GroupPane, false},
      {"area pane already focused", ListFocus::AreaPane, 3, A::FocusAreaPane,
       ListFocus::AreaPane, false},
      {"to the group pane", ListFocus::AreaPane, 3, A::FocusGroupPane, ListFocus::GroupPane,
       true},
      {"group pane already focused", ListFocus::GroupPane, 3, A::FocusGroupPane,
       ListFocus::GroupPane, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectionState state;
    state.Focus = c.from;
    state.VisibleCount = c.visible;
    state.SelectedArea = 1;
    state.AreaTop = 1;
    state.GroupCount = 2;
    // The second group rather than the first, so that a focus move which wrongly reset the
    // highlight to 1 would show.
    state.SelectedGroup = 2;
    state.GroupTop = 1;
    PerformAction(state, c.action, PaneRows{10, 10});
    EXPECT_EQ(state.Focus, c.to);
    EXPECT_EQ(state.RedrawNeeded, c.acts);
    // The group pane's colours follow the focus; the area list does not change.
    EXPECT_EQ(state.GroupPaneDirty, c.acts);
    // The same group stays highlighted, so its areas need no rebuilding even though both panes
    // change colour.
    EXPECT_FALSE(state.GroupChanged);
    EXPECT_EQ(state.SelectedGroup, 2);
    EXPECT_EQ(state.SelectedArea, 1);
  }
}

// No action clears a flag that an earlier one set.
TEST(SelectionActions, FlagsAccumulate) {
  SelectionState state;
  state.Focus = ListFocus::AreaPane;
  state.VisibleCount = 5;
  state.SelectedArea = 1;
  state.AreaTop = 1;
  // Set by hand as if left by an earlier group move. Moves in the area pane never set these two,
  // so they can be true at the end only if nothing cleared them.
  state.GroupChanged = true;
  state.GroupPaneDirty = true;
  PerformAction(state, A::LineDown, PaneRows{10, 10});
  PerformAction(state, A::Home, PaneRows{10, 10});
  // The first Home takes the highlight from 2 back to 1; this one finds it there already and does
  // nothing. RedrawNeeded must still be true from the moves before it.
  PerformAction(state, A::Home, PaneRows{10, 10});
  EXPECT_TRUE(state.RedrawNeeded);
  EXPECT_TRUE(state.GroupChanged);
  EXPECT_TRUE(state.GroupPaneDirty);
  EXPECT_EQ(state.SelectedArea, 1);
}

}  // namespace
}  // namespace vanto::testing
