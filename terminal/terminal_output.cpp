#include <cstdint>
#include <string>
#include <string_view>

#include "files/dos_file.h"
#include "terminal/caller_colours.h"
#include "terminal/terminal_output.h"

namespace vanto {
namespace {

constexpr uint16_t kAnsiFileBlock = 1024;
constexpr char kEndOfText = '\x1A';

// The local console first, then the caller's frame; any mode other than the three
// known ones goes nowhere.
template <typename LocalAction, typename CallerAction>
void DeliverTo(Terminal& term, LocalAction&& local, CallerAction&& caller) {
  switch (term.OutputMode) {
    case kOutputBoth:
      local();
      caller();
      break;
    case kOutputRemoteOnly:
      caller();
      break;
    case kOutputLocalOnly:
      local();
      break;
    default:
      break;
  }
}

// The caller's frame, ready to draw on. In Both mode it draws in the local attribute,
// which the sysop's screens also set directly, so the two agree after every operation.
ScreenModel& CallerCanvas(Terminal& term) {
  ScreenModel& screen = term.caller.next.screen;
  if (term.OutputMode == kOutputBoth) screen.attribute = term.platform.VideoAttribute();
  return screen;
}

void DeliverColours(Terminal& term, uint8_t attribute) {
  DeliverTo(
      term, [&term, attribute] { term.platform.VideoSetAttribute(attribute); },
      [&term, attribute] { CallerCanvas(term).attribute = attribute; });
}

}  // namespace

void TermWrite(Terminal& term, std::string_view text) {
  if (text.empty()) return;
  DeliverTo(
      term, [&term, text] { term.platform.VideoWrite(text); },
      [&term, text] { ScreenWrite(CallerCanvas(term), text); });
}

void TermGotoXY(Terminal& term, uint8_t x, uint8_t y) {
  DeliverTo(
      term, [&term, x, y] { term.platform.VideoGotoXY(x, y); },
      [&term, x, y] { ScreenGotoXY(CallerCanvas(term), x, y); });
}

void TermSetColours(Terminal& term, uint8_t fg, uint8_t bg) {
  // Kept to eight bits: a background of 8..15 sets the blink bit.
  DeliverColours(term, static_cast<uint8_t>((bg * 16 + fg) & 0xFF));
}

void TermSetForeground(Terminal& term, uint8_t fg) {
  uint8_t colour = fg;
  if (colour >= 16) colour = static_cast<uint8_t>((colour % 16) | 0x80);
  DeliverColours(term, static_cast<uint8_t>((ColourBase(term) & 0x70) | colour));
}

void TermSetBackground(Terminal& term, uint8_t bg) {
  DeliverColours(term, static_cast<uint8_t>((ColourBase(term) & 0x8F) | ((bg % 8) * 16)));
}

void TermClearScreen(Terminal& term) {
  DeliverTo(
      term, [&term] { term.platform.VideoClearScreen(); },
      [&term] {
        ScreenModel& screen = CallerCanvas(term);
        ScreenClear(screen, screen.attribute);
      });
}

void TermClearEol(Terminal& term) {
  DeliverTo(
      term, [&term] { term.platform.VideoClearEol(); },
      [&term] { ScreenClearEol(CallerCanvas(term)); });
}

void TermRingCaller(Terminal& term) { ++term.caller.next.screen.bells; }

void TermBellForCaller(Terminal& term) {
  if (term.OutputMode == kOutputBoth) {
    TermRingCaller(term);
  } else {
    TermWrite(term, "\x07");
  }
}

void TermShowAnsiFile(Terminal& term, const std::string& path, uint32_t limit) {
  Platform& platform = term.platform;
  DosHandle handle = -1;
  // Opened with read and write access, as FileExists tests a file: what it would call
  // absent is not shown either.
  if (platform.DosOpen(path, OpenMode::ReadWrite, handle) != dos::kOk) return;
  LimitedFileRead file{platform, kDoorFileErrors, handle, path, limit};
  uint8_t block[kAnsiFileBlock];
  bool ended = false;
  while (!ended) {
    const uint32_t got = file.Read(block, kAnsiFileBlock);
    if (got == 0) break;
    std::string_view bytes(reinterpret_cast<const char*>(block), got);
    // A DOS text file ends at its first Ctrl-Z; a picture's SAUCE record follows it.
    const size_t end_of_text = bytes.find(kEndOfText);
    if (end_of_text != std::string_view::npos) {
      bytes = bytes.substr(0, end_of_text);
      ended = true;
    }
    // The same driver on both sides, so the two screens agree cell for cell.
    DeliverTo(
        term, [&platform, bytes] { platform.ConWrite(bytes); },
        [&term, bytes] { AnsiFeed(term.caller.ansi, CallerCanvas(term), bytes); });
  }
  if (!ended && file.GoesOnPastLimit()) {
    platform.DosWriteStandardError(file.CutLine(", more than any ANSI backdrop holds"));
  }
  CloseOrDie(platform, kDoorFileErrors, handle, path);
}

}  // namespace vanto
