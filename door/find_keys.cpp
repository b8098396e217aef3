/*
 * Moves the focused pane's highlight to an entry that matches typed text. TypeToFind takes keys
 * that had no effect of their own and hands them to TakeBackspace or TakeCharacter, which change
 * door.find.Text, search from the remembered origin and ask for a redraw through Stepped.
 * DrawFindLine uses up that flag in the redraw: it shows the text in the statistics line's place,
 * or drops the text when something else caused the redraw. A search also ends once kFindPauseMs
 * passes without a key.
 */
#include "door/find_keys.h"

#include <algorithm>
#include <string_view>

#include "door/catalogue.h"
#include "door/find_search.h"
#include "door/selection_actions.h"
#include "door/text_fields.h"
#include "terminal/terminal_output.h"

namespace vanto {
namespace {

// Shown before the search text, in the pane's other lines' colours.
constexpr std::string_view kFindLabel = "Find: ";

// The focused pane's list as the search reads it: its length and entry i's name.
struct FocusedList {
  const DoorContext& door;
  // True for the areas the selected group shows, false for the groups.
  bool areas;

  // Takes the smaller of the selection's count and the list's length: a count of 10 over a list of
  // 8 gives 8, and the search stays inside the list.
  int Count() const {
    const Catalogue& c = door.catalogue;
    if (areas) return static_cast<int>(std::min<size_t>(door.selection.VisibleCount, c.VisibleList.size()));
    return static_cast<int>(std::min<size_t>(door.selection.GroupCount, c.GroupList.size()));
  }
  // i must lie between 1 and Count(): the group's entry is used without a null test. An area
  // position that has no entry gives an empty name instead.
  std::string_view NameAt(int i) const {
    if (!areas) return GroupEntryAt(door, i)->Name;
    const AreaEntry* area = VisibleAreaEntryAt(door, i);
    return area ? std::string_view(area->Name) : std::string_view();
  }
};

struct PaneHighlight {
  int selected;
  int top;
};

PaneHighlight FocusedHighlight(const SelectionState& state) {
  if (state.Focus == ListFocus::AreaPane) return {state.SelectedArea, state.AreaTop};
  return {state.SelectedGroup, state.GroupTop};
}

// The entry the text lands on from the search's origin, 0 when none.
int Find(const DoorContext& door, int origin, std::string_view text) {
  const FocusedList list{door, door.selection.Focus == ListFocus::AreaPane};
  return FindEntry(list.Count(), origin, text, [&list](int i) { return list.NameAt(i); });
}

// The search asked for this redraw: the text changed, and perhaps the highlight.
void Stepped(DoorContext& door) {
  door.find.Stepped = true;
  door.selection.RedrawNeeded = true;
}

// False when there is no text, so the key counts as not taken. The shorter text is searched from
// the origin again, not from the present highlight, which undoes the move the removed character
// made. With the last character gone, highlight and top return to where they stood before the
// search.
bool TakeBackspace(DoorContext& door, uint32_t now) {
  FindState& find = door.find;
  if (find.Text.empty()) return false;
  find.Text.pop_back();
  find.LastKeyMs = now;
  if (find.Text.empty()) {
    PlaceHighlight(door.selection, find.OriginSelected, find.OriginTop);
  } else if (const int entry = Find(door, find.OriginSelected, find.Text); entry != 0) {
    HighlightEntry(door.selection, entry, RowsOf(door.settings));
  }
  Stepped(door);
  return true;
}

// The longer text is tried before it is stored, so a miss leaves text, origin and highlight alone.
// The origin is fixed by the first character that finds something: if the search starts on entry 4
// and that character moves to entry 9, the second character is still searched from 4.
void TakeCharacter(DoorContext& door, uint8_t key, uint32_t now) {
  FindState& find = door.find;
  const bool fresh = find.Text.empty();
  const PaneHighlight here = FocusedHighlight(door.selection);
  const int origin = fresh ? here.selected : find.OriginSelected;
  const std::string text = find.Text + static_cast<char>(key);
  const int entry = Find(door, origin, text);
  if (entry == 0) {
    // The text stays what still finds something; the caller hears that this did not.
    if (!fresh) find.LastKeyMs = now;
    TermBellForCaller(door.term);
    return;
  }
  if (fresh) {
    // Narrowing loses nothing, as both values came from SelectionState fields no wider than these.
    find.OriginSelected = static_cast<uint8_t>(here.selected);
    find.OriginTop = static_cast<uint16_t>(here.top);
  }
  find.Text = text;
  find.LastKeyMs = now;
  HighlightEntry(door.selection, entry, RowsOf(door.settings));
  Stepped(door);
}

const PaneColours& FocusedColours(const DoorContext& door) {
  const ColourTable& c = door.colours;
  return door.selection.Focus == ListFocus::AreaPane ? c.areas : c.groups;
}

// The label in the pane's other lines' colours, the text in its highlight's, blanks to
// the line's width; a line too narrow for both keeps the text's end, the last key.
void WriteFindLine(DoorContext& door) {
  const DoorSettings& s = door.settings;
  const PaneColours& colours = FocusedColours(door);
  const std::string& text = door.find.Text;
  const size_t width = s.StatsWidth;
  const size_t whole = kFindLabel.size() + text.size();
  // The cut takes the label first, then the start of the text. At width 10, a text of 8 makes 14
  // with the label, so 4 label characters go and ": " stays before the whole text. A text of 12
  // makes 18: the 6 of the label go, and 2 of the text.
  const size_t cut = whole > width ? whole - width : 0;
  const size_t label_cut = std::min(cut, kFindLabel.size());
  TermGotoXY(door.term, s.StatsX, s.StatsY);
  TermSetColours(door.term, colours.normal.fg, colours.normal.bg);
  TermWrite(door.term, kFindLabel.substr(label_cut));
  TermSetColours(door.term, colours.selected.fg, colours.selected.bg);
  TermWrite(door.term, std::string_view(text).substr(cut - label_cut));
  // The blanks wipe what a longer text or the statistics left on the line.
  if (whole < width) {
    TermSetColours(door.term, colours.normal.fg, colours.normal.bg);
    WriteField(door.term, "", static_cast<uint8_t>(width - whole));
  }
}

}  // namespace

// No value as the result means the setting was not understood; unset, empty and "0" all mean off.
std::optional<bool> ParseFindSetting(const std::optional<std::string>& value) {
  if (!value || value->empty() || *value == "0") return false;
  if (*value == "1") return true;
  return std::nullopt;
}

void ReadFindSetting(DoorContext& door) {
  const std::optional<std::string> value = door.platform.DosGetEnvironment("VANTO_FIND");
  const std::optional<bool> enabled = ParseFindSetting(value);
  // The variable is surely set here, since ParseFindSetting answers false for an unset one, so
  // value can be dereferenced.
  if (!enabled) {
    door.platform.DosWriteStandardError("vanto: VANTO_FIND=\"" + *value +
                                        "\" is neither \"1\" nor \"0\"; typing finds nothing");
  }
  door.find.Enabled = enabled.value_or(false);
}

// Any of these signs means a key of several bytes is still coming in, and its bytes must not be
// taken as typed text.
bool FindSequenceOpen(const DecoderState& decoder) {
  return decoder.CsiOpen || decoder.PendingCount > 0 || decoder.Digits != PageDigits::None;
}

// True means the search took the key, even if the character found nothing and only rang the bell.
// A text that has waited too long is ended before the key is handled: a character then starts a
// new search, and a Backspace finds no text and is not taken.
bool TypeToFind(DoorContext& door, uint8_t key, bool typed_alone, const KeyOutcome& outcome) {
  FindState& find = door.find;
  if (!find.Enabled || !typed_alone || outcome.effect != KeyEffect::None ||
      outcome.held_line_down || FindSequenceOpen(door.decoder))
    return false;
  const bool backspace = IsFindBackspace(key);
  if (!backspace && !IsFindCharacter(key)) return false;
  const uint32_t now = door.platform.BiosTimerMs();
  // Unsigned: the difference is right across the timer's wrap.
  if (!find.Text.empty() && now - find.LastKeyMs >= kFindPauseMs) EndFind(door);
  if (backspace) return TakeBackspace(door, now);
  TakeCharacter(door, key, now);
  return true;
}

// The highlight stays where the search left it. A redraw is asked for only when the text is on the
// screen and has to be removed.
void EndFind(DoorContext& door) {
  FindState& find = door.find;
  if (find.Text.empty()) return;
  find.Text.clear();
  find.Stepped = false;
  if (find.LineShown) door.selection.RedrawNeeded = true;
}

uint32_t FindPauseLeft(const DoorContext& door) {
  const FindState& find = door.find;
  if (find.Text.empty()) return kWaitWithoutLimit;
  // The comparison comes before the subtraction below, which would otherwise wrap to a huge wait
  // once the pause has passed.
  const uint32_t waited = door.platform.BiosTimerMs() - find.LastKeyMs;
  return waited >= kFindPauseMs ? 0 : kFindPauseMs - waited;
}

void EndFindAfterPause(DoorContext& door) {
  if (FindPauseLeft(door) == 0) EndFind(door);
}

// Stepped lasts for one redraw, so each search step must set it anew or the text is dropped here.
// This has to run after the statistics line's part of the pass, because StatsShown is taken to
// mean that the line has already been drawn over the old text.
void DrawFindLine(DoorContext& door) {
  FindState& find = door.find;
  if (!find.Enabled) return;
  if (!find.Stepped) find.Text.clear();
  find.Stepped = false;
  const DoorSettings& s = door.settings;
  if (!find.Text.empty()) {
    // With no width nothing is drawn and LineShown stays as it is, but the text is kept and the
    // search goes on.
    if (s.StatsWidth == 0) return;
    WriteFindLine(door);
    find.LineShown = true;
    return;
  }
  if (!find.LineShown) return;
  find.LineShown = false;
  // Drawn in this pass over the text already.
  if (door.StatsShown) return;
  const PaneColours& colours = FocusedColours(door);
  TermGotoXY(door.term, s.StatsX, s.StatsY);
  TermSetColours(door.term, colours.normal.fg, colours.normal.bg);
  WriteField(door.term, "", s.StatsWidth);
}

}  // namespace vanto
