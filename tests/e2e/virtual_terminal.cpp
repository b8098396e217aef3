/*
 * Runs a libvterm screen and reads it back in the door's terms. Bytes are turned into UTF-8 where
 * the encoding asks for it and written to libvterm, which updates its cells and reports title,
 * bell and cursor visibility through callbacks into events_. Text, Screen and Find are all built
 * on CellAt, the one place where cells become glyphs and PC colours, so they share its handling of
 * blanks. Positions count from 1 outside and from 0 inside libvterm.
 */
#include "e2e/virtual_terminal.h"

#include <vterm.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "e2e/cp437_glyphs.h"

namespace vanto::e2e {
namespace {

// ANSI colour numbers (0 black, 1 red, ... 7 white) back to PC colour numbers.
constexpr std::array<int, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

// Bold adds 8 only to a foreground index below 8: ANSI red is index 1, PC colour 4, or 12 when
// bold. Indexes 8 to 15 are bright already (9 also gives 12), and adding again would leave the
// 0..15 range. RGB colours and higher indexes give -1.
int PcColour(const VTermColor& colour, bool is_fg, bool bold, bool defaults_unknown) {
  if (is_fg && VTERM_COLOR_IS_DEFAULT_FG(&colour)) return defaults_unknown ? -1 : bold ? 15 : 7;
  if (!is_fg && VTERM_COLOR_IS_DEFAULT_BG(&colour)) return defaults_unknown ? -1 : 0;
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return -1;
  int index = colour.indexed.idx;
  if (index < 8) return kAnsiToPc[static_cast<size_t>(index)] + (is_fg && bold ? 8 : 0);
  if (index < 16) return kAnsiToPc[static_cast<size_t>(index - 8)] + 8;
  return -1;
}

int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* events = static_cast<VirtualTerminal::Events*>(user);
  if (prop == VTERM_PROP_TITLE && value->string != nullptr) events->title = value->string;
  if (prop == VTERM_PROP_CURSORVISIBLE) events->cursor_visible = value->boolean != 0;
  return 1;
}

int OnBell(void* user) {
  ++static_cast<VirtualTerminal::Events*>(user)->bells;
  return 1;
}

const VTermScreenCallbacks kScreenCallbacks = {
    nullptr,     // damage
    nullptr,     // moverect
    nullptr,     // movecursor
    OnTermProp,  // settermprop
    OnBell,      // bell
    nullptr,     // resize
    nullptr,     // sb_pushline
    nullptr,     // sb_popline
};

}  // namespace

VirtualTerminal::VirtualTerminal(int rows, int cols, ByteEncoding encoding)
    : rows_(rows), cols_(cols), encoding_(encoding) {
  vt_ = vterm_new(rows, cols);
  if (vt_ == nullptr) throw std::runtime_error("vterm_new failed");
  // UTF-8 for every encoding, since Feed converts the CP437 kinds before libvterm sees them.
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm keeps the address of events_, so this object must stay where it is while vt_ lives.
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, &events_);
  // A host terminal has the alternate screen that full-screen programs switch to.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

VirtualTerminal::~VirtualTerminal() { vterm_free(vt_); }

void VirtualTerminal::Feed(std::string_view bytes) {
  std::string utf8;
  switch (encoding_) {
    case ByteEncoding::Cp437: utf8 = Cp437Stream(bytes); break;
    case ByteEncoding::Utf8: utf8 = bytes; break;
    case ByteEncoding::VtCp437: utf8 = VtCp437Stream(bytes); break;
  }
  vterm_input_write(vt_, utf8.data(), utf8.size());
  vterm_screen_flush_damage(screen_);
}

ScreenCell VirtualTerminal::CellAt(int row, int col) const {
  ScreenCell result;
  VTermScreenCell cell{};
  // Off the screen, the result is the default cell: a blank in 7 on 0.
  if (row < 1 || row > rows_ || col < 1 || col > cols_) return result;
  if (vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell) == 0) return result;
  // A cell never written has no characters and keeps the default blank, so columns still line up
  // in Text and Find.
  if (cell.chars[0] != 0) {
    result.glyph.clear();
    for (size_t i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
      result.glyph += Utf8(cell.chars[i]);
  }
  result.bold = cell.attrs.bold != 0;
  result.blink = cell.attrs.blink != 0;
  result.reverse = cell.attrs.reverse != 0;
  result.fg = PcColour(cell.fg, true, result.bold, defaults_unknown_);
  result.bg = PcColour(cell.bg, false, false, defaults_unknown_);
  // The swap comes after the bold rule, so a bold foreground's brightness moves to the background
  // with it.
  if (result.reverse) std::swap(result.fg, result.bg);
  return result;
}

std::string VirtualTerminal::Text(int row, int col, int width) const {
  std::string text;
  // The last column is inclusive and clipped to the screen: column 2 with width 3 reads 2, 3 and
  // 4.
  int last = width == 0 ? cols_ : std::min(cols_, col + width - 1);
  for (int c = col; c <= last; ++c) text += CellAt(row, c).glyph;
  return text;
}

std::string VirtualTerminal::Screen() const {
  std::string all;
  for (int row = 1; row <= rows_; ++row) {
    std::string line = Text(row);
    // On a blank row the search returns npos, and npos + 1 wraps to 0, which erases the whole
    // line.
    line.erase(line.find_last_not_of(' ') + 1);
    if (row > 1) all += '\n';
    all += line;
  }
  return all;
}

bool VirtualTerminal::Contains(std::string_view utf8) const { return Find(utf8).first != 0; }

// Searches row by row, so text that runs over a row's end is not found. Glyphs may take several
// bytes: with a blank, a three-byte arrow, a blank and "General", the cells start at 0, 1, 4 and
// 5, so a match at byte 5 is column 4.
std::pair<int, int> VirtualTerminal::Find(std::string_view utf8) const {
  for (int row = 1; row <= rows_; ++row) {
    // The byte offset of each cell's glyph, to turn a match into a column.
    std::string line;
    std::vector<size_t> starts;
    for (int c = 1; c <= cols_; ++c) {
      starts.push_back(line.size());
      line += CellAt(row, c).glyph;
    }
    size_t at = line.find(utf8);
    if (at == std::string::npos) continue;
    for (size_t c = 0; c < starts.size(); ++c)
      if (starts[c] == at) return {row, static_cast<int>(c) + 1};
  }
  return {0, 0};
}

std::pair<int, int> VirtualTerminal::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row + 1, pos.col + 1};
}

// Reading empties libvterm's output buffer, so each reply is handed out once.
std::string VirtualTerminal::TakeReplies() {
  std::string replies(vterm_output_get_buffer_current(vt_), '\0');
  size_t n = vterm_output_read(vt_, replies.data(), replies.size());
  replies.resize(n);
  return replies;
}

}  // namespace vanto::e2e
