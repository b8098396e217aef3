// The local console on Windows: the screen model written as cells to a console screen
// buffer of its own (WriteConsoleOutputW, no escape sequences), the cursor shown or
// hidden by the console API; kept undrawn when the program has no console. Drawing
// starts at the first flush; the original buffer is back after Close. Messages go to
// standard error as UTF-8 (as text on a console): at once, unless that is the console
// drawn on, where they wait for Close.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_text.h"
#include "platform/host_console.h"
#include "screen/screen_model.h"

namespace vanto {

struct LocalConsoleOptions {
  bool interactive = false;  // standard output is a console to draw on
};

class LocalConsole final : public HostConsole {
 public:
  explicit LocalConsole(LocalConsoleOptions options);
  ~LocalConsole() override;  // Close, then WriteQueuedMessages

  // Call after changing the model: draws when the last draw is 30 ms old.
  void Changed() override;
  // Brings the console up to date now (the program is about to wait).
  void Flush() override;
  void Message(std::string_view line) override;
  // A line for standard error only, kept in order with the messages.
  void Note(std::string_view line) override;
  void SetCursorVisible(bool visible) override { cursor_visible_ = visible; }
  void SetHeadless();
  bool Headless() const { return !interactive_; }
  // Ends drawing: the original buffer comes back, and the final screen's rows are
  // written to standard output as text so the indexer's results stay readable.
  void Close();
  void WriteQueuedMessages();
  // The buffer that was active before drawing started, for a crash to put back.
  HANDLE OriginalBuffer() const { return original_; }

 private:
  bool StartDrawing();
  void StopDrawing();

  bool interactive_;
  bool messages_on_drawing_ = false;  // standard error is the console drawn on
  bool closed_ = false;
  HANDLE original_ = INVALID_HANDLE_VALUE;
  HANDLE buffer_ = INVALID_HANDLE_VALUE;  // ours, while drawing
  ScreenModel drawn_;  // what the console shows
  bool full_redraw_ = true;
  bool cursor_visible_ = true;
  bool drawn_cursor_visible_ = true;
  ULONGLONG last_draw_ms_ = 0;
  std::vector<std::string> queued_messages_;
};

// Writes UTF-8 text to a standard handle: as UTF-16 to a console, as bytes elsewhere.
void WriteStandardText(DWORD which, std::string_view utf8);

}  // namespace vanto
