// A terminal emulated by libvterm: what a caller or the sysop sees, fed with the bytes
// the door sent. Rows and columns count from 1, as the door counts them.
#pragma once

#include <string>
#include <string_view>
#include <utility>

struct VTerm;
struct VTermScreen;

namespace vanto::e2e {

enum class ByteEncoding {
  Cp437,  // a BBS terminal: every byte is a CP437 glyph or a control
  Utf8,   // a host terminal, or a caller whose line carries UTF-8
  // A VT terminal showing code page 437 (PuTTY set to it, say): bytes 80h-FFh are
  // glyphs, every byte below reaches libvterm as it stands, to act on or to drop.
  VtCp437,
};

// One cell as the eye sees it. Colours are PC colour numbers 0..15 (0 black, 4 red,
// 7 light grey, 8 dark grey, 15 white): bold brightens a foreground of 0..7, reverse
// swaps the two, the terminal's default colours count as 7 on 0 (unless the terminal
// is told to report them as unknown). A colour outside the 16 is -1.
struct ScreenCell {
  std::string glyph = " ";  // UTF-8
  int fg = 7;
  int bg = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

class VirtualTerminal {
 public:
  VirtualTerminal(int rows, int cols, ByteEncoding encoding);
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  void Feed(std::string_view bytes);
  // The default colours as -1, as on a terminal whose defaults are none of the 16 (a
  // light background): a cell left in them stands out.
  void ReportDefaultColoursAsUnknown() { defaults_unknown_ = true; }

  ByteEncoding Encoding() const { return encoding_; }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  ScreenCell CellAt(int row, int col) const;
  // The glyphs of one row from col on, width cells (to the end of the row when 0).
  std::string Text(int row, int col = 1, int width = 0) const;
  // Every row, blanks at the end of a row dropped, rows joined by '\n'.
  std::string Screen() const;
  bool Contains(std::string_view utf8) const;
  // Where text stands, as (row, col), or (0, 0) when it is not on the screen.
  std::pair<int, int> Find(std::string_view utf8) const;

  std::string Title() const { return events_.title; }
  int Bells() const { return events_.bells; }
  std::pair<int, int> Cursor() const;
  bool CursorVisible() const { return events_.cursor_visible; }
  // What the emulated terminal answered (a status report, say), to go back to the door.
  std::string TakeReplies();

  // What libvterm reports besides the cells; filled by its callbacks.
  struct Events {
    std::string title;
    int bells = 0;
    bool cursor_visible = true;
  };

 private:
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_;
  int cols_;
  ByteEncoding encoding_;
  bool defaults_unknown_ = false;
  Events events_;
};

}  // namespace vanto::e2e
