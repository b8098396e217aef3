// The local console: the screen model, drawn with ncurses on the terminal of standard
// output when the console is interactive, kept undrawn when it is headless. Drawing
// starts at the first flush, so a run that stops before ever waiting leaves the
// terminal alone; changes reach the terminal whenever the program waits and, while it
// writes, at most every kDrawInterval. Messages also go to the message descriptor: at
// once, unless it is the very terminal drawn on, where they wait for the console to close.
// A mirror, when one is set, is shown the picture at the same moments, drawn or not.
// ncurses is told the terminal is 80 x 25 (less when the window is smaller), the part
// drawn on, so its screens do not grow with the sysop's window.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_text.h"
#include "platform/host_console.h"
#include "screen/screen_model.h"

namespace vanto {

// How often writes alone may bring the picture up to date.
inline constexpr std::chrono::milliseconds kDrawInterval{30};

// Shown the screen and whether the cursor is visible whenever the console flushes.
using ConsoleMirror = std::function<void(const ScreenModel& screen, bool cursor_visible)>;

struct LocalConsoleOptions {
  bool interactive = false;    // standard output is a terminal to draw on
  bool raw_keyboard = false;   // keys are read raw from it: Ctrl-C is no signal
  int message_fd = 2;          // where messages go as UTF-8 lines
  // Told once drawing starts: the bytes that take the terminal out of full-screen mode.
  std::function<void(std::string_view)> drawing_started;
};

class LocalConsole final : public HostConsole {
 public:
  explicit LocalConsole(LocalConsoleOptions options);
  ~LocalConsole() override;  // Close, then WriteQueuedMessages

  // Call after changing the model: draws when the last draw is kDrawInterval old.
  void Changed() override;
  // Brings the terminal up to date now (the program is about to wait).
  void Flush() override;
  // A message line: written at the cursor with CR LF, and to the message descriptor: at
  // once, or after Close when that is the terminal an interactive console draws on.
  void Message(std::string_view line) override;
  // A line for the message descriptor only, kept in order with the messages.
  void Note(std::string_view line) override;
  void SetCursorVisible(bool visible) override;
  bool CursorVisible() const { return cursor_visible_; }
  // From now on the mirror sees every flush, the last one at Close; empty to stop.
  void SetMirror(ConsoleMirror mirror);
  // Headless for good: drawing ends (the terminal is the caller's, or gone) and the
  // messages held for its end go out.
  void SetHeadless();
  bool Headless() const { return !interactive_; }
  // The terminal changed size or lost its picture: everything is drawn again.
  void Redraw();
  // Ends drawing and leaves the final screen in the terminal as text: after the
  // full-screen mode is left, the rows down to the last one that is not blank are
  // printed on standard output, so the indexer's results stay readable.
  void Close();
  // The queued messages to the message descriptor, once; after Close.
  void WriteQueuedMessages();

 private:
  struct Curses;
  bool StartDrawing();
  void StopDrawing();
  bool Drawing() const { return interactive_ && !closed_ && !drawing_failed_; }

  LocalConsoleOptions options_;
  bool interactive_;
  bool messages_on_drawing_;  // the message descriptor is the terminal drawn on
  bool closed_ = false;
  bool drawing_failed_ = false;
  ScreenModel drawn_;           // what the terminal shows
  bool full_redraw_ = true;
  bool cursor_visible_ = true;
  bool drawn_cursor_visible_ = true;
  std::chrono::steady_clock::time_point last_draw_;
  std::vector<std::string> queued_messages_;
  std::unique_ptr<Curses> curses_;
  ConsoleMirror mirror_;
};

}  // namespace vanto
