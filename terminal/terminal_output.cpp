#include <cstdint>
#include <string>
#include <string_view>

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

std::string AnsiForeground(uint8_t fg) {
  return IntToText(static_cast<int16_t>(30 + AnsiColourOrder[fg % 8]));
}

std::string AnsiBackground(uint8_t bg) {
  return IntToText(static_cast<int16_t>(40 + AnsiColourOrder[bg % 8]));
}

}  // namespace

std::string IntToText(int16_t value) { return std::to_string(value); }

void TermWrite(Terminal& term, std::string_view text) {
  if (text.empty()) return;
  DeliverTo(
      term, [&term, text] { term.platform.VideoWrite(text); },
      [&term, text] {
        for (char byte : text) FossilSendChar(term, static_cast<uint8_t>(byte));
      });
}

void TermGotoXY(Terminal& term, uint8_t x, uint8_t y) {
  std::string sequence = "\x1B[" + IntToText(y) + ";" + IntToText(x) + "H";
  Deliver(term, [&term, x, y] { term.platform.VideoGotoXY(x, y); }, sequence);
}

void TermSetColours(Terminal& term, uint8_t fg, uint8_t bg) {
  // A background of 8..15 asks the caller's terminal to blink, as the local blink bit
  // does once bg * 16 is kept to eight bits.
  std::string sequence = "\x1B[";
  sequence += bg >= 8 ? "5;" : "0;";
  sequence += fg >= 8 ? "1;" : "2;";
  sequence += AnsiForeground(fg) + ";" + AnsiBackground(bg) + "m";
  auto attribute = static_cast<uint8_t>((bg * 16 + fg) & 0xFF);
  Deliver(term, [&term, attribute] { term.platform.VideoSetAttribute(attribute); },
          sequence);
}

void TermSetForeground(Terminal& term, uint8_t fg) {
  std::string sequence = "\x1B[";
  sequence += fg >= 8 ? "1;" : "0;";
  sequence += AnsiForeground(fg) + "m";
  auto local = [&term, fg] {
    uint8_t colour = fg;
    if (colour >= 16) colour = static_cast<uint8_t>((colour % 16) | 0x80);
    term.platform.VideoSetAttribute(
        static_cast<uint8_t>((term.platform.VideoAttribute() & 0x70) | colour));
  };
  Deliver(term, local, sequence);
}

void TermSetBackground(Terminal& term, uint8_t bg) {
  std::string sequence = "\x1B[";
  sequence += bg >= 8 ? "5;" : "0;";
  sequence += AnsiBackground(bg) + "m";
  auto local = [&term, bg] {
    term.platform.VideoSetAttribute(
        static_cast<uint8_t>((term.platform.VideoAttribute() & 0x8F) | ((bg % 8) * 16)));
  };
  Deliver(term, local, sequence);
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
          [&term, &byte] { FossilSendChar(term, static_cast<uint8_t>(byte)); });
    }
  }
  if (file.GoesOnPastLimit()) {
    platform.DosWriteStandardError(std::string(kDoorFileErrors.program) + ": " + path +
                                   ": cut at " + std::to_string(limit) +
                                   " bytes, more than any ANSI backdrop holds: is it a device, "
                                   "a pipe or another file?");
  }
  CloseOrDie(platform, kDoorFileErrors, handle, path);
}

}  // namespace vanto
