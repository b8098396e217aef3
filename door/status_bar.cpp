// The sysop's two bottom rows: the normal bar and the screens of the function keys.
// Everything here is drawn on the local console only; the caller never sees it.
#include <cstdint>
#include <string>
#include <string_view>

#include "door/status_bar.h"
#include "door/text_fields.h"
#include "screen/screen_model.h"
#include "terminal/terminal_output.h"

namespace vanto {
namespace {

constexpr uint8_t kTopRow = 24;
constexpr uint8_t kBottomRow = 25;

constexpr std::string_view kHelpLine =
    "ALT: (C)hat (D)Snoop (H)angup (J)Shell (L)ockOut (P)rinter (E)dit, (N)extOn";
// 18h and 19h are the up and down arrows of code page 437.
constexpr std::string_view kHelpKeys =
    "     (S)ecurity (O)verride Paging  \x18-Inc Time \x19-Dec Time  (F1)-(F7)=Extra Stats";
static_assert(kHelpKeys.size() == 79);
constexpr std::string_view kProgramLine = "VANTO 1.11";
constexpr std::string_view kGreetingsLine =
    "Greetings to every sysop who keeps a board running.";
static_assert(kGreetingsLine.size() < kScreenColumns);

std::string Number(int32_t value) { return FormatNumber(value, 0); }

// Switches the output to the local console and the attribute to black on light grey
// for one screen; the mode comes back on every way out, the attribute does not.
class LocalStatusFrame {
 public:
  explicit LocalStatusFrame(DoorContext& door)
      : door_(door), saved_output_mode_(door.term.OutputMode) {
    door_.term.OutputMode = kOutputLocalOnly;
    door_.platform.VideoSetAttribute(kStatusAttribute);
  }
  ~LocalStatusFrame() { door_.term.OutputMode = saved_output_mode_; }
  LocalStatusFrame(const LocalStatusFrame&) = delete;
  LocalStatusFrame& operator=(const LocalStatusFrame&) = delete;

 private:
  DoorContext& door_;
  uint8_t saved_output_mode_;
};

// The teletype console acts on CR, LF, BS and BEL; in a caller's text from EXITINFO.BBS
// they would move the sysop's screen, so they show as "?".
std::string Showable(std::string_view text) {
  std::string shown(text);
  for (char& c : shown)
    if (c == '\r' || c == '\n' || c == '\b' || c == '\a') c = '?';
  return shown;
}

// Draws on the status rows and keeps track of the cursor, so that no text runs off its
// row: a write that reached the bottom right corner of the teletype console, or a line
// end after a text filling row 24, would scroll the whole screen up.
class StatusPen {
 public:
  explicit StatusPen(DoorContext& door) : door_(door) {}

  void GoTo(uint8_t column, uint8_t row) {
    TermGotoXY(door_.term, column, row);
    column_ = column;
    row_ = row;
  }

  void Clear() { TermClearEol(door_.term); }

  // At the cursor, through the terminal layer (local only inside the frame); cut at
  // column 79 so the cursor never wraps.
  void Write(std::string_view text) {
    text = Fit(text, kScreenColumns - 1);
    TermWrite(door_.term, Showable(text));
    column_ = static_cast<uint8_t>(column_ + text.size());
  }

  // Straight to the local console, then to column 1 of the next row.
  void WriteLine(std::string_view text) {
    text = Fit(text, row_ < kBottomRow ? kScreenColumns : kScreenColumns - 1);
    if (column_ + text.size() <= kScreenColumns) {
      std::string line = Showable(text);
      line += "\r\n";
      door_.platform.VideoWrite(line);
    } else {
      // The text ends in column 80: the console has already wrapped, and a line feed
      // on top of that would scroll.
      door_.platform.VideoWrite(Showable(text));
      door_.platform.VideoGotoXY(1, static_cast<uint8_t>(row_ + 1));
    }
    column_ = 1;
    row_ = static_cast<uint8_t>(row_ + 1);
  }

 private:
  std::string_view Fit(std::string_view text, int last_column) const {
    const int room = last_column - column_ + 1;
    if (room <= 0) return {};
    return text.substr(0, static_cast<size_t>(room));
  }

  DoorContext& door_;
  uint8_t column_ = 1;
  uint8_t row_ = 1;
};

void DrawCallerDetails(DoorContext& door) {
  const CallerState& caller = door.caller;
  StatusPen pen(door);
  pen.GoTo(1, kTopRow);
  pen.Clear();
  pen.Write("Voice#: " + caller.VoicePhone);
  pen.GoTo(26, kTopRow);
  pen.Write("Last call: " + caller.LastCallTime + " on " + caller.LastCallDate);
  pen.GoTo(60, kTopRow);
  pen.Write("First date: " + caller.FirstCallDate);
  pen.GoTo(1, kBottomRow);
  pen.Clear();
  pen.Write("Data #: " + caller.DataPhone);
  pen.GoTo(23, kBottomRow);
  pen.Write("Times called: " + Number(caller.TimesCalled));
  pen.GoTo(47, kBottomRow);
  pen.Write("Age: ??");  // the age is not worked out from the birth date
  pen.GoTo(61, kBottomRow);
  pen.Write("Birthdate: " + caller.BirthDate);
}

void DrawTransfers(DoorContext& door) {
  const CallerState& caller = door.caller;
  StatusPen pen(door);
  pen.GoTo(1, kTopRow);
  pen.Clear();
  pen.Write("Uploads: " + Number(caller.UploadKilobytes) + "k (" + Number(caller.Uploads) +
            ")");
  pen.GoTo(25, kTopRow);
  pen.Write("Downloads: " + Number(caller.DownloadKilobytes) + "k (" +
            Number(caller.Downloads) + ")");
  pen.GoTo(50, kTopRow);
  pen.Write("Tagged: ?????k (?\?)");  // "?\?" keeps the compiler from reading a trigraph
  pen.GoTo(1, kBottomRow);
  pen.Clear();
  constexpr std::string_view kLabels[4] = {"Flags: (A):", "(B):", "(C):", "(D):"};
  for (size_t set = 0; set < 4; ++set) {
    std::string field(kLabels[set]);
    field += FlagText(caller.Flags[set]) + "  ";
    pen.Write(field);
  }
}

void DrawBlankRows(DoorContext& door) {
  StatusPen pen(door);
  pen.GoTo(1, kTopRow);
  pen.Clear();
  pen.GoTo(1, kBottomRow);
  pen.Clear();
}

void DrawHelp(DoorContext& door) {
  StatusPen pen(door);
  pen.GoTo(1, kTopRow);
  pen.Clear();
  pen.WriteLine(kHelpLine);
  pen.Clear();
  pen.Write(kHelpKeys);
}

void DrawProgramLine(DoorContext& door) {
  StatusPen pen(door);
  pen.GoTo(1, kTopRow);
  pen.Clear();
  pen.GoTo(30, kTopRow);
  pen.WriteLine(kProgramLine);
  pen.GoTo(70, kTopRow);
  pen.WriteLine("(F1)=Stats");
  pen.Clear();
  pen.Write(kGreetingsLine);
}

}  // namespace

void DrawStatusBar(DoorContext& door) {
  LocalStatusFrame frame(door);
  const CallerState& caller = door.caller;
  StatusPen pen(door);
  pen.GoTo(1, kTopRow);
  pen.Clear();
  pen.Write(caller.CallerName + " of " + caller.CallerLocation + " at " +
            Number(caller.ConnectSpeed) + " Bps");
  // Over a long name and location: the node always shows.
  pen.GoTo(70, kTopRow);
  pen.WriteLine("(Node " + Number(door.NodeNumber) + ")");
  pen.Clear();
  pen.Write("Security: " + Number(caller.SecurityLevel) + "  Time: " +
            Number(caller.TimeLimit));
  pen.GoTo(40, kBottomRow);
  if (caller.AnsiGraphics) pen.Write("(ANSI)");
  if (caller.AvatarGraphics) pen.Write("(AVT)");
  pen.GoTo(70, kBottomRow);
  pen.Write("(F9)=Help");
}

std::string FlagText(uint8_t flags) {
  std::string text(8, '-');
  for (size_t bit = 0; bit < 8; ++bit) {
    if (((static_cast<unsigned>(flags) >> bit) & 1u) != 0) text[bit] = 'X';
  }
  return text;
}

void HandleSysopKey(DoorContext& door, uint8_t scan_code) {
  // Without a remote side every key is the sysop's own.
  door.sysop.LocalKeySeen = door.sysop.LocalKeySeen || !CallerInUse(door.term);
  if (!door.sysop.LocalKeySeen) return;
  void (*draw)(DoorContext&) = nullptr;
  switch (scan_code) {
    case kScanF1:
      DrawStatusBar(door);  // framed on its own
      return;
    case kScanF2: draw = DrawCallerDetails; break;
    case kScanF3: draw = DrawTransfers; break;
    case kScanF4: draw = DrawBlankRows; break;
    case kScanF9: draw = DrawHelp; break;
    case kScanF11: draw = DrawProgramLine; break;
    default: return;
  }
  LocalStatusFrame frame(door);
  draw(door);
}

}  // namespace vanto
