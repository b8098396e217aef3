#include "platform/win32/local_console.h"

#include <array>

#include "platform/win32/host_error_text.h"
#include "screen/cp437.h"

namespace vanto {
namespace {

constexpr ULONGLONG kDrawIntervalMs = 30;

// PC and console attributes share their bit order (blue, green, red, intensity, the same
// for the background); a console cannot blink, so bit 7 is left out rather than shown
// as a bright background.
WORD ConsoleAttribute(uint8_t attribute) { return static_cast<WORD>(attribute & 0x7F); }

std::wstring Utf8ToWide(std::string_view utf8) {
  std::wstring wide;
  Utf8Decoder decoder;
  for (char byte : utf8) {
    char32_t character = 0;
    if (!decoder.Feed(static_cast<uint8_t>(byte), character)) continue;
    if (character >= 0x10000) {
      character -= 0x10000;
      wide.push_back(static_cast<wchar_t>(0xD800 + (character >> 10)));
      wide.push_back(static_cast<wchar_t>(0xDC00 + (character & 0x3FF)));
    } else {
      wide.push_back(static_cast<wchar_t>(character));
    }
  }
  return wide;
}

// The changed cells of one row, written in one call.
void DrawRow(HANDLE buffer, const ScreenModel& screen, int row, int first, int last) {
  std::array<CHAR_INFO, kScreenColumns> cells{};
  const int count = last - first + 1;
  for (int i = 0; i < count; ++i) {
    const ScreenCell& cell = screen.cells[static_cast<size_t>(row)][static_cast<size_t>(first + i)];
    cells[static_cast<size_t>(i)].Char.UnicodeChar =
        static_cast<wchar_t>(Cp437ToUnicode(cell.character));
    cells[static_cast<size_t>(i)].Attributes = ConsoleAttribute(cell.attribute);
  }
  SMALL_RECT region{static_cast<SHORT>(first), static_cast<SHORT>(row), static_cast<SHORT>(last),
                    static_cast<SHORT>(row)};
  WriteConsoleOutputW(buffer, cells.data(), COORD{static_cast<SHORT>(count), 1}, COORD{0, 0}, &region);
}

}  // namespace

void WriteStandardText(DWORD which, std::string_view lines) {
  // A file or pipe that gets the messages reads as Windows text.
  const std::string text = WithWindowsLineEnds(lines);
  const std::string_view utf8 = text;
  const HANDLE handle = GetStdHandle(which);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    std::wstring wide = Utf8ToWide(utf8);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  size_t done = 0;
  while (done < utf8.size()) {
    DWORD written = 0;
    if (!WriteFile(handle, utf8.data() + done, static_cast<DWORD>(utf8.size() - done), &written,
                   nullptr) ||
        written == 0) {
      return;
    }
    done += written;
  }
}

LocalConsole::LocalConsole(LocalConsoleOptions options) : interactive_(options.interactive) {
  DWORD mode = 0;
  messages_on_drawing_ = GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

LocalConsole::~LocalConsole() {
  Close();
  WriteQueuedMessages();
}

bool LocalConsole::StartDrawing() {
  original_ = GetStdHandle(STD_OUTPUT_HANDLE);
  buffer_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer_ == INVALID_HANDLE_VALUE) return false;
  // 80 x 25 where the window allows it; a larger window shows the screen in its corner.
  SetConsoleScreenBufferSize(buffer_, COORD{kScreenColumns, kScreenRows});
  if (!SetConsoleActiveScreenBuffer(buffer_)) {
    CloseHandle(buffer_);
    buffer_ = INVALID_HANDLE_VALUE;
    return false;
  }
  full_redraw_ = true;
  return true;
}

void LocalConsole::StopDrawing() {
  if (buffer_ == INVALID_HANDLE_VALUE) return;
  SetConsoleActiveScreenBuffer(original_);
  CloseHandle(buffer_);
  buffer_ = INVALID_HANDLE_VALUE;
}

void LocalConsole::Changed() {
  if (!interactive_ || closed_) return;
  if (GetTickCount64() - last_draw_ms_ >= kDrawIntervalMs) Flush();
}

void LocalConsole::Flush() {
  if (!interactive_ || closed_) return;
  if (buffer_ == INVALID_HANDLE_VALUE && !StartDrawing()) {
    interactive_ = false;  // no console to draw on after all
    WriteQueuedMessages();
    return;
  }
  last_draw_ms_ = GetTickCount64();
  for (int row = 0; row < kScreenRows; ++row) {
    const auto& next = screen_.cells[static_cast<size_t>(row)];
    const auto& shown = drawn_.cells[static_cast<size_t>(row)];
    int first = 0;
    int last = kScreenColumns - 1;
    if (!full_redraw_) {
      while (first < kScreenColumns && next[static_cast<size_t>(first)] == shown[static_cast<size_t>(first)]) ++first;
      if (first == kScreenColumns) continue;
      while (next[static_cast<size_t>(last)] == shown[static_cast<size_t>(last)]) --last;
    }
    DrawRow(buffer_, screen_, row, first, last);
  }
  if (screen_.bells != drawn_.bells) MessageBeep(MB_OK);
  SetConsoleCursorPosition(buffer_, COORD{static_cast<SHORT>(screen_.cursor_column - 1),
                                          static_cast<SHORT>(screen_.cursor_row - 1)});
  if (full_redraw_ || cursor_visible_ != drawn_cursor_visible_) {
    CONSOLE_CURSOR_INFO cursor{25, cursor_visible_ ? TRUE : FALSE};
    SetConsoleCursorInfo(buffer_, &cursor);
    drawn_cursor_visible_ = cursor_visible_;
  }
  drawn_ = screen_;
  full_redraw_ = false;
}

void LocalConsole::Message(std::string_view line) {
  ScreenWrite(screen_, line);
  ScreenWrite(screen_, "\r\n");
  Changed();
  Note(line);
}

void LocalConsole::Note(std::string_view line) {
  if (interactive_ && !closed_ && messages_on_drawing_) {
    queued_messages_.emplace_back(line);
  } else {
    WriteStandardText(STD_ERROR_HANDLE, MessageText(line));
  }
}

void LocalConsole::SetHeadless() {
  StopDrawing();
  interactive_ = false;
  WriteQueuedMessages();  // in order before the lines that now go out at once
}

void LocalConsole::Close() {
  if (closed_) return;
  const bool was_drawing = buffer_ != INVALID_HANDLE_VALUE;
  if (was_drawing) Flush();
  StopDrawing();
  closed_ = true;
  if (was_drawing) WriteStandardText(STD_OUTPUT_HANDLE, FinalScreenText(screen_));
}

void LocalConsole::WriteQueuedMessages() {
  for (const std::string& line : queued_messages_) WriteStandardText(STD_ERROR_HANDLE, MessageText(line));
  queued_messages_.clear();
}

}  // namespace vanto
