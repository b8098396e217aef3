#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/caller_colours.h"
#include "terminal/dos_file.h"
#include "terminal/terminal.h"

namespace vanto {
namespace {

constexpr uint16_t kAnsiFileBlock = 1024;

// One escape sequence goes to the caller as a single block request.
void SendSequence(Terminal& term, std::string_view sequence) {
  if (sequence.empty()) return;
  FossilSendBlock(term, reinterpret_cast<const uint8_t*>(sequence.data()),
                  static_cast<uint16_t>(sequence.size()));
}

// The local console is always one step ahead of the caller; any mode other than the
// three known ones goes nowhere.
template <typename LocalAction, typename RemoteAction>
void DeliverTo(Terminal& term, LocalAction&& local, RemoteAction&& remote) {
  switch (term.OutputMode) {
    case kOutputBoth:
      local();
      remote();
      break;
    case kOutputRemoteOnly:
      remote();
      break;
    case kOutputLocalOnly:
      local();
      break;
    default:
      break;
  }
}

// A control sequence goes to the caller as one block request.
template <typename LocalAction>
void Deliver(Terminal& term, LocalAction&& local, std::string_view sequence) {
  DeliverTo(term, local, [&term, sequence] { SendSequence(term, sequence); });
}

// A colour operation: the local attribute becomes `attribute`, and the caller's terminal
// is told the same whole attribute.
void DeliverColours(Terminal& term, uint8_t attribute, ColourSubject subject) {
  const std::string sequence = CallerColourSequence(term, attribute, subject);
  DeliverTo(
      term, [&term, attribute] { term.platform.VideoSetAttribute(attribute); },
      [&term, &sequence, attribute] {
        SendSequence(term, sequence);
        term.CallerColoursKnown = true;
        term.CallerAttribute = attribute;
      });
}

}  // namespace

std::string IntToText(int16_t value) { return std::to_string(value); }

void TermWrite(Terminal& term, std::string_view text) {
  if (text.empty()) return;
  DeliverTo(
      term, [&term, text] { term.platform.VideoWrite(text); },
      [&term, text] {
        for (char byte : text) FossilSendChar(term, static_cast<uint8_t>(byte));
        // An escape inside the text may set colours the door does not know.
        if (text.find('\x1B') != std::string_view::npos) term.CallerColoursKnown = false;
      });
}

void TermGotoXY(Terminal& term, uint8_t x, uint8_t y) {
  std::string sequence = "\x1B[" + IntToText(y) + ";" + IntToText(x) + "H";
  Deliver(term, [&term, x, y] { term.platform.VideoGotoXY(x, y); }, sequence);
}

void TermSetColours(Terminal& term, uint8_t fg, uint8_t bg) {
  // Kept to eight bits: a background of 8..15 sets the blink bit.
  DeliverColours(term, static_cast<uint8_t>((bg * 16 + fg) & 0xFF), ColourSubject::Foreground);
}

void TermSetForeground(Terminal& term, uint8_t fg) {
  uint8_t colour = fg;
  if (colour >= 16) colour = static_cast<uint8_t>((colour % 16) | 0x80);
  DeliverColours(term, static_cast<uint8_t>((ColourBase(term) & 0x70) | colour),
                 ColourSubject::Foreground);
}

void TermSetBackground(Terminal& term, uint8_t bg) {
  DeliverColours(term, static_cast<uint8_t>((ColourBase(term) & 0x8F) | ((bg % 8) * 16)),
                 ColourSubject::Background);
}

void TermClearScreen(Terminal& term) {
  Deliver(term, [&term] { term.platform.VideoClearScreen(); }, "\x1B[2J");
}

void TermClearEol(Terminal& term) {
  Deliver(term, [&term] { term.platform.VideoClearEol(); }, "\x1B[K");
}

void TermShowAnsiFile(Terminal& term, const std::string& path, uint32_t limit) {
  Platform& platform = term.platform;
  DosHandle handle = -1;
  // Opened with read and write access, as FileExists tests a file: what it would call
  // absent is not shown either.
  if (platform.DosOpen(path, OpenMode::ReadWrite, handle) != dos::kOk) return;
  LimitedFileRead file{platform, kDoorFileErrors, handle, path, limit};
  uint8_t block[kAnsiFileBlock];
  for (;;) {
    const uint32_t got = file.Read(block, kAnsiFileBlock);
    if (got == 0) break;
    // Byte by byte, so the local ANSI driver and the caller see the file in step.
    for (uint32_t i = 0; i < got; ++i) {
      const char byte = static_cast<char>(block[i]);
      DeliverTo(
          term, [&platform, &byte] { platform.ConWrite(std::string_view(&byte, 1)); },
          [&term, &byte] {
            FossilSendChar(term, static_cast<uint8_t>(byte));
            term.CallerColoursKnown = false;  // the file's own colour sequences
          });
    }
  }
  if (file.GoesOnPastLimit()) {
    platform.DosWriteStandardError(file.CutLine(", more than any ANSI backdrop holds"));
  }
  CloseOrDie(platform, kDoorFileErrors, handle, path);
}

}  // namespace vanto
