#include "platform/posix/local_console.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#define NCURSES_WIDECHAR 1
#if __has_include(<ncursesw/ncurses.h>)
#include <ncursesw/ncurses.h>
#else
#include <ncurses.h>
#endif
#include <term.h>

#include "screen/cp437.h"

namespace vanto {
namespace {

// PC colour numbers (0 black, 1 blue, 2 green, 3 cyan, 4 red, ...) as curses colours.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Whether fd is the terminal the console draws on (standard output), under any name.
bool IsDrawnTerminal(int fd) {
  struct stat target {};
  struct stat drawn {};
  return isatty(fd) == 1 && fstat(fd, &target) == 0 && fstat(STDOUT_FILENO, &drawn) == 0 &&
         S_ISCHR(target.st_mode) && target.st_rdev == drawn.st_rdev;
}

// A terminfo string capability, empty when the terminal has none.
std::string Capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// ncurses wants a UTF-8 locale to send the glyphs; keep the user's when it is one.
void ChooseUtf8Locale() {
  if (std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

// The part of the terminal the console draws on: the 80 x 25 of the screen model, or
// less where the window is smaller. ncurses keeps three screens of this size, so a
// larger window costs nothing more. 0 x 0 when the window's size is not known.
std::pair<int, int> DrawnSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
    return {0, 0};
  return {std::min<int>(size.ws_row, kScreenRows), std::min<int>(size.ws_col, kScreenColumns)};
}

// newterm with LINES and COLUMNS set to the drawn size, which ncurses takes before the
// window's own; the environment is put back as it was at once.
SCREEN* NewTermOfDrawnSize() {
  const auto [drawn_rows, drawn_columns] = DrawnSize();
  if (drawn_rows == 0) return newterm(nullptr, stdout, stdin);
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  auto restore = [](const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  };
  const std::optional<std::string> saved_lines = saved("LINES");
  const std::optional<std::string> saved_columns = saved("COLUMNS");
  setenv("LINES", std::to_string(drawn_rows).c_str(), 1);
  setenv("COLUMNS", std::to_string(drawn_columns).c_str(), 1);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  restore("LINES", saved_lines);
  restore("COLUMNS", saved_columns);
  return screen;
}

}  // namespace

struct LocalConsole::Curses {
  SCREEN* screen = nullptr;
  enum class Colours : uint8_t { None, Eight, Sixteen } colours = Colours::None;

  // Pair of a colour combination. Pair 0 is the terminal's default, made light grey
  // on black, so it serves the commonest combination and the count fits exactly.
  static short PairOf(int combination) {
    constexpr int kLightGreyOnBlack = 7;
    if (combination == kLightGreyOnBlack) return 0;
    if (combination == 0) return kLightGreyOnBlack;
    return static_cast<short>(combination);
  }

  void SetUpColours() {
    if (!has_colors() || start_color() == ERR) return;
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    int foregrounds = 0;
    if (COLORS >= 16 && COLOR_PAIRS >= 128) {
      colours = Colours::Sixteen;
      foregrounds = 16;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
      colours = Colours::Eight;
      foregrounds = 8;
    } else {
      return;
    }
    for (int background = 0; background < 8; ++background) {
      for (int foreground = 0; foreground < foregrounds; ++foreground) {
        short pair = PairOf(background * foregrounds + foreground);
        if (pair == 0) continue;
        init_pair(pair, static_cast<short>(kPcToCurses[foreground & 7] + (foreground & 8)),
                  kPcToCurses[background]);
      }
    }
  }

  void DrawCell(int row, int column, ScreenCell cell) const {
    if (row >= LINES || column >= COLS) return;  // a small terminal shows what fits
    int foreground = cell.attribute & 0x0F;
    int background = (cell.attribute >> 4) & 0x07;
    attr_t attributes = (cell.attribute & 0x80) ? A_BLINK : A_NORMAL;
    short pair = 0;
    switch (colours) {
      case Colours::Sixteen:
        pair = PairOf(background * 16 + foreground);
        break;
      case Colours::Eight:
        pair = PairOf(background * 8 + (foreground & 7));
        if (foreground & 8) attributes |= A_BOLD;
        break;
      case Colours::None:
        if (foreground & 8) attributes |= A_BOLD;
        if (background != 0) attributes |= A_REVERSE;
        break;
    }
    wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.character)), L'\0'};
    cchar_t glyph;
    setcchar(&glyph, text, attributes, pair, nullptr);
    mvwadd_wch(stdscr, row, column, &glyph);
  }
};

LocalConsole::LocalConsole(LocalConsoleOptions options)
    : options_(std::move(options)),
      interactive_(options_.interactive),
      messages_on_drawing_(interactive_ && IsDrawnTerminal(options_.message_fd)),
      last_draw_(std::chrono::steady_clock::now()) {}

LocalConsole::~LocalConsole() {
  Close();
  WriteQueuedMessages();
}

bool LocalConsole::StartDrawing() {
  ChooseUtf8Locale();
  auto curses = std::make_unique<Curses>();
  curses->screen = NewTermOfDrawnSize();
  if (curses->screen == nullptr) {
    drawing_failed_ = true;  // no usable terminal description: stay undrawn
    return false;
  }
  set_term(curses->screen);
  if (options_.raw_keyboard) {
    raw();
    nonl();
  } else {
    cbreak();  // the indexer keeps Ctrl-C as the way to stop it
  }
  noecho();
  typeahead(-1);  // keys are read elsewhere; pending input must not hold output back
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  curses->SetUpColours();
  curs_set(cursor_visible_ ? 1 : 0);
  drawn_cursor_visible_ = cursor_visible_;
  curses_ = std::move(curses);
  full_redraw_ = true;
  if (options_.drawing_started) {
    options_.drawing_started(Capability("sgr0") + Capability("cnorm") + Capability("rmcup"));
  }
  return true;
}

void LocalConsole::StopDrawing() {
  if (!curses_) return;
  endwin();
  delscreen(curses_->screen);
  curses_.reset();
  std::fflush(stdout);
}

void LocalConsole::Changed() {
  if (!Drawing() && !(mirror_ && !closed_)) return;
  if (std::chrono::steady_clock::now() - last_draw_ >= kDrawInterval) Flush();
}

void LocalConsole::Flush() {
  if (closed_) return;
  if (mirror_) {
    last_draw_ = std::chrono::steady_clock::now();
    mirror_(screen_, cursor_visible_);
  }
  if (!Drawing()) return;
  if (!curses_ && !StartDrawing()) return;
  last_draw_ = std::chrono::steady_clock::now();
  bool changed = false;
  if (full_redraw_) {
    clearok(curscr, TRUE);
    for (int row = 0; row < kScreenRows; ++row)
      for (int column = 0; column < kScreenColumns; ++column)
        curses_->DrawCell(row, column, screen_.cells[static_cast<size_t>(row)][static_cast<size_t>(column)]);
    full_redraw_ = false;
    changed = true;
  } else {
    for (const ScreenSpan& span : ScreenDiff(drawn_, screen_)) {
      const auto& cells = screen_.cells[static_cast<size_t>(span.row - 1)];
      for (int column = span.column; column < span.column + span.length; ++column)
        curses_->DrawCell(span.row - 1, column - 1, cells[static_cast<size_t>(column - 1)]);
      changed = true;
    }
  }
  if (screen_.bells != drawn_.bells) {
    beep();
    changed = true;
  }
  if (cursor_visible_ != drawn_cursor_visible_) {
    curs_set(cursor_visible_ ? 1 : 0);
    drawn_cursor_visible_ = cursor_visible_;
    changed = true;
  }
  if (screen_.cursor_row != drawn_.cursor_row || screen_.cursor_column != drawn_.cursor_column) changed = true;
  if (changed) {
    int row = screen_.cursor_row - 1;
    int column = screen_.cursor_column - 1;
    if (row < LINES && column < COLS) wmove(stdscr, row, column);
    wrefresh(stdscr);
  }
  drawn_ = screen_;
}

void LocalConsole::Message(std::string_view line) {
  ScreenWrite(screen_, line);
  ScreenWrite(screen_, "\r\n");
  Note(line);
  Changed();
}

void LocalConsole::Note(std::string_view line) {
  if (interactive_ && messages_on_drawing_) {
    queued_messages_.emplace_back(line);
  } else {
    WriteAll(options_.message_fd, MessageText(line));
  }
}

void LocalConsole::SetCursorVisible(bool visible) { cursor_visible_ = visible; }

void LocalConsole::SetMirror(ConsoleMirror mirror) { mirror_ = std::move(mirror); }

void LocalConsole::SetHeadless() {
  StopDrawing();
  interactive_ = false;
  WriteQueuedMessages();  // in order before the lines that now go out at once
}

void LocalConsole::Redraw() {
  if (!curses_ || closed_) return;
  if (const auto [drawn_rows, drawn_columns] = DrawnSize(); drawn_rows > 0)
    resize_term(drawn_rows, drawn_columns);
  full_redraw_ = true;
  Flush();
}

void LocalConsole::Close() {
  if (closed_) return;
  if (mirror_) mirror_(screen_, cursor_visible_);
  mirror_ = nullptr;
  if (curses_) {
    Flush();
    StopDrawing();
  }
  closed_ = true;
  if (interactive_) WriteAll(STDOUT_FILENO, FinalScreenText(screen_));
}

void LocalConsole::WriteQueuedMessages() {
  for (const std::string& line : queued_messages_) WriteAll(options_.message_fd, MessageText(line));
  queued_messages_.clear();
}

}  // namespace vanto
