#include "door/selection_actions.h"

#include <algorithm>

#include "door/catalogue.h"

namespace vanto {
namespace {

// The focused pane in the notation of the rules: highlight S, top T, count N, rows R.
// Everything is computed on signed int, since N - R + 1 goes to zero or below for a
// list shorter than its pane; results go back into the declared narrow fields.
struct PaneView {
  int s;
  int t;
  int n;
  int r;
};

PaneView ViewOf(const SelectionState& state, PaneRows rows) {
  if (state.Focus == ListFocus::AreaPane)
    return {state.SelectedArea, state.AreaTop, state.VisibleCount, EffectiveRows(rows.area)};
  return {state.SelectedGroup, state.GroupTop, state.GroupCount, EffectiveRows(rows.group)};
}

void StoreView(SelectionState& state, const PaneView& view) {
  if (state.Focus == ListFocus::AreaPane) {
    state.SelectedArea = static_cast<uint8_t>(view.s);
    state.AreaTop = static_cast<uint16_t>(view.t);
  } else {
    state.SelectedGroup = static_cast<uint8_t>(view.s);
    state.GroupTop = static_cast<uint8_t>(view.t);
  }
}

// A move in the group pane picks another group, so the area list must follow.
void MarkActed(SelectionState& state) {
  state.RedrawNeeded = true;
  if (state.Focus == ListFocus::GroupPane) {
    state.GroupPaneDirty = true;
    state.GroupChanged = true;
  }
}

int LastTop(const PaneView& v) { return v.n > v.r ? v.n - v.r + 1 : 1; }

// Returns whether the move acted; scrolls of the line moves are reported in scrolled.
bool Move(PaneView& v, SelectionAction action, bool& scrolled) {
  bool acted = false;
  switch (action) {
    case SelectionAction::Home:
      if (v.s > 1) {
        v.s = 1;
        v.t = 1;
        acted = true;
      }
      break;
    case SelectionAction::End:
      if (v.s < v.n) {
        v.s = v.n;
        v.t = LastTop(v);
        acted = true;
      }
      break;
    case SelectionAction::LineUp:
      if (v.s > 1) {
        v.s -= 1;
        acted = true;
      }
      if (v.s < v.t) {
        v.t -= 1;
        scrolled = true;
      }
      break;
    case SelectionAction::LineDown:
      if (v.s < v.n) {
        v.s += 1;
        acted = true;
      }
      if (v.t < v.n - v.r + 1 && v.s > v.r && v.s >= v.t + v.r) {
        v.t += 1;
        scrolled = true;
      }
      break;
    case SelectionAction::PageUp:
      if (v.s > v.r) {
        v.s = v.s - v.r + 1;
        v.t = v.s;
        acted = true;
      } else if (v.s > 1) {
        v.s = 1;
        v.t = 1;
        acted = true;
      }
      break;
    case SelectionAction::PageDown:
      if (v.s < v.n - v.r + 1 && v.r < v.n) {
        v.s = v.s + v.r - 1;
        v.t = v.s < v.n - v.r + 1 ? v.s : v.n - v.r + 1;
        acted = true;
      } else if (v.s < v.n) {
        v.s = v.n;
        v.t = LastTop(v);
        acted = true;
      }
      break;
    case SelectionAction::FocusGroupPane:
    case SelectionAction::FocusAreaPane:
      break;
  }
  return acted;
}

}  // namespace

void PerformAction(SelectionState& state, SelectionAction action, PaneRows rows) {
  if (action == SelectionAction::FocusGroupPane) {
    if (state.Focus != ListFocus::GroupPane) {
      state.Focus = ListFocus::GroupPane;
      state.GroupPaneDirty = true;
      state.RedrawNeeded = true;
    }
    return;
  }
  if (action == SelectionAction::FocusAreaPane) {
    // An empty area pane never takes the focus, so the highlight always names an area.
    if (state.Focus != ListFocus::AreaPane && state.VisibleCount > 0) {
      state.Focus = ListFocus::AreaPane;
      state.GroupPaneDirty = true;
      state.RedrawNeeded = true;
    }
    return;
  }
  PaneView view = ViewOf(state, rows);
  // An empty list has no entry to move to; whatever the top says, nothing changes.
  if (view.n == 0) return;
  bool scrolled = false;
  bool acted = Move(view, action, scrolled);
  if (!acted && !scrolled) return;
  StoreView(state, view);
  if (acted) MarkActed(state);
  if (scrolled && state.Focus == ListFocus::GroupPane) state.GroupChanged = true;
}

void HighlightEntry(SelectionState& state, int entry, PaneRows rows) {
  PaneView view = ViewOf(state, rows);
  if (entry < 1 || entry > view.n) return;
  int top = view.t;
  if (entry < view.t || entry > view.t + view.r - 1) top = std::min(entry, LastTop(view));
  PlaceHighlight(state, entry, top);
}

void PlaceHighlight(SelectionState& state, int selected, int top) {
  const PaneView view = ViewOf(state, PaneRows{});
  if (view.s == selected && view.t == top) return;
  StoreView(state, PaneView{selected, top, view.n, view.r});
  MarkActed(state);
}

}  // namespace vanto
