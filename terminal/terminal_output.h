// The terminal operations: on the local console and, in Both and RemoteOnly mode, on
// the caller's frame, alike; nothing is sent to the caller until the frame is presented.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/terminal.h"

namespace vanto {

void TermWrite(Terminal& term, std::string_view text);
void TermGotoXY(Terminal& term, uint8_t x, uint8_t y);
void TermSetColours(Terminal& term, uint8_t fg, uint8_t bg);
void TermSetForeground(Terminal& term, uint8_t fg);
void TermSetBackground(Terminal& term, uint8_t bg);
void TermClearScreen(Terminal& term);
void TermClearEol(Terminal& term);
// One BEL for the caller alone, carried by the caller's frame.
void TermRingCaller(Terminal& term);
// A bell for the caller: on the caller's line alone while the sysop watches on the local
// console; in a local run the caller is at the local keyboard, so there.
void TermBellForCaller(Terminal& term);
// An ANSI backdrop with animation runs to a few MB; no real one comes near this, so a
// device or a pipe in its place is cut here instead of streaming to the caller for ever.
inline constexpr uint32_t kAnsiFileLimit = 8 * 1024 * 1024;
// Copies a file to CON and through the same ANSI driver into the caller's frame, up to
// its first Ctrl-Z (1Ah) and at most limit bytes of it; past that, standard error says
// it was cut. A file that cannot be opened is skipped. Fatal-error reports use the
// door's prefix.
void TermShowAnsiFile(Terminal& term, const std::string& path, uint32_t limit = kAnsiFileLimit);

}  // namespace vanto
