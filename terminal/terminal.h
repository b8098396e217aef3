// Dual-destination terminal output, the FOSSIL requests and the console and file
// utilities both programs share. Every operation reaches the host only through Platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vanto {

// Where each terminal operation goes. Kept as a byte: every operation tests the three
// values in turn and does nothing for any other.
enum OutputModeValue : uint8_t {
  kOutputBoth = 0,
  kOutputRemoteOnly = 1,
  kOutputLocalOnly = 2,
};

// The run-long state of this layer.
struct Terminal {
  Platform& platform;
  uint8_t OutputMode = kOutputLocalOnly;
  uint8_t FossilPort = 0;           // stored by the last successful FossilInit
  uint16_t SavedCursorShape = 0;    // 0 until HideCursor runs
  // The colours the caller's terminal was last told, as a local attribute; unknown at
  // the start and after bytes that may carry colour sequences of their own (a backdrop
  // file, an escape inside a text).
  bool CallerColoursKnown = false;
  uint8_t CallerAttribute = 0;
};

// PC colour number modulo 8 to ANSI colour number.
inline constexpr uint8_t AnsiColourOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string IntToText(int16_t value);

// Terminal operations (local console first, then the caller, as OutputMode says).
void TermWrite(Terminal& term, std::string_view text);
void TermGotoXY(Terminal& term, uint8_t x, uint8_t y);
void TermSetColours(Terminal& term, uint8_t fg, uint8_t bg);
void TermSetForeground(Terminal& term, uint8_t fg);
void TermSetBackground(Terminal& term, uint8_t bg);
void TermClearScreen(Terminal& term);
void TermClearEol(Terminal& term);
// An ANSI backdrop with animation runs to a few MB; no real one comes near this, so a
// device or a pipe in its place is cut here instead of streaming to the caller for ever.
inline constexpr uint32_t kAnsiFileLimit = 8 * 1024 * 1024;
// Copies a file to CON and the caller, at most limit bytes of it; past that, standard
// error says it was cut. A file that cannot be opened is skipped. Fatal-error reports
// use the door's prefix.
void TermShowAnsiFile(Terminal& term, const std::string& path, uint32_t limit = kAnsiFileLimit);

// FOSSIL requests (interrupt 14h through Platform::FossilInterrupt).
bool FossilInit(Terminal& term, uint8_t port, uint16_t speed);
void FossilDeinit(Terminal& term);
void FossilSendChar(Terminal& term, uint8_t byte);
void FossilSendBlock(Terminal& term, const uint8_t* data, uint16_t length);
uint8_t FossilReceiveChar(Terminal& term);
uint16_t FossilStatus(Terminal& term);
bool FossilCarrier(Terminal& term);
bool FossilDataReady(Terminal& term);
// The stop for a lost carrier: light grey, the message, 1000 ms, exit status 0.
[[noreturn]] void CarrierLossStop(Terminal& term);

// Console and file utilities.
bool FileExists(Platform& platform, const std::string& name);
void HideCursor(Terminal& term);
void RestoreCursor(Terminal& term);
void WaitMs(Terminal& term, uint16_t milliseconds);
void SetCharWidth(Terminal& term, uint8_t dots);
bool AnsiDriverPresent(Terminal& term);
// Waits until something arrives, or at most longest_wait_ms.
void ReleaseTimeSlice(Terminal& term, uint32_t longest_wait_ms = kWaitWithoutLimit);
void BiosClearScreen(Terminal& term);
void BiosGotoXY(Terminal& term, uint8_t x, uint8_t y);

}  // namespace vanto
