// Dual-destination terminal output, the FOSSIL requests and the console and file
// utilities both programs share. Every operation reaches the host only through Platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ansi_interpreter.h"
#include "platform/platform.h"
#include "terminal/frame_diff.h"

namespace vanto {

// Where each terminal operation goes. Kept as a byte: every operation tests the three
// values in turn and does nothing for any other.
enum OutputModeValue : uint8_t {
  kOutputBoth = 0,
  kOutputRemoteOnly = 1,
  kOutputLocalOnly = 2,
};

// The caller's side of this layer: the frame the operations draw into, what the
// caller's terminal was last sent, and the bytes of it the driver has not taken yet.
struct CallerScreen {
  CallerFrame next;
  SentFrame sent;
  // Reads a backdrop into the frame as the CON driver reads it onto the local console.
  AnsiInterpreter ansi;
  std::string queue;
};

// The run-long state of this layer.
struct Terminal {
  Platform& platform;
  uint8_t OutputMode = kOutputLocalOnly;
  uint8_t FossilPort = 0;           // stored by the last successful FossilInit
  uint16_t SavedCursorShape = 0;    // 0 until HideCursor runs
  bool CarrierLost = false;         // the carrier-loss stop has begun
  CallerScreen caller = {};
};

// PC colour number modulo 8 to ANSI colour number.
inline constexpr uint8_t AnsiColourOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string IntToText(int16_t value);

// Terminal operations: on the local console and, in Both and RemoteOnly mode, on the
// caller's frame, alike; nothing is sent to the caller until the frame is presented.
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
// it was cut. A file that cannot be opened is skipped. Fatal-error reports
// use the door's prefix.
void TermShowAnsiFile(Terminal& term, const std::string& path, uint32_t limit = kAnsiFileLimit);

// FOSSIL requests (interrupt 14h through Platform::FossilInterrupt).
bool FossilInit(Terminal& term, uint8_t port, uint16_t speed);
void FossilDeinit(Terminal& term);
void FossilSendChar(Terminal& term, uint8_t byte);
// Returns how many bytes the driver took (AX): only what fits its transmit buffer.
uint16_t FossilSendBlock(Terminal& term, const uint8_t* data, uint16_t length);
uint8_t FossilReceiveChar(Terminal& term);
uint16_t FossilStatus(Terminal& term);
bool FossilCarrier(Terminal& term);
bool FossilDataReady(Terminal& term);
// The stop for a lost carrier: light grey, the message, 1000 ms, exit status 0.
[[noreturn]] void CarrierLossStop(Terminal& term);

// Presenting the caller's frame (terminal/caller_line.cpp). A pass hands the driver
// what it has not taken of the bytes queued before; once the line has carried them
// (nothing queued, status transmit-empty) the frame's diff against what the caller was
// last sent is queued and handed out. A frame due before that is never sent: the next
// pass sends the latest. With keys_first, a key waiting holds the frame back, so that
// every key already there is acted on first.
void PresentFrame(Terminal& term, bool keys_first);
// The end of the call, after what the line still carries: the terminal reset to its own
// defaults (SGR 0), then cleared and homed, so that it is left cleared in its own
// colours, and its cursor shown unless the frame hides it; the frame's cells are not
// drawn. All handed to the driver, bounded in time.
void PresentLastFrame(Terminal& term);
// Everything queued handed to the driver while the carrier holds, for at most
// kLastBytesLimitMs.
void HandOutQueued(Terminal& term);
inline constexpr uint32_t kLastBytesLimitMs = 2000;

// Console and file utilities.
bool FileExists(Platform& platform, const std::string& name);
void HideCursor(Terminal& term);
void RestoreCursor(Terminal& term);
// A pass (the frame is presented), the wait, then the carrier test of a line in use:
// a hang-up during a wait ends the door at once.
void WaitMs(Terminal& term, uint16_t milliseconds);
void SetCharWidth(Terminal& term, uint8_t dots);
bool AnsiDriverPresent(Terminal& term);
// A pass (the frame is presented unless a key waits or the caller has one in hand),
// then waits until something arrives, or at most longest_wait_ms.
void ReleaseTimeSlice(Terminal& term, uint32_t longest_wait_ms = kWaitWithoutLimit,
                      bool key_in_hand = false);
void BiosClearScreen(Terminal& term);
void BiosGotoXY(Terminal& term, uint8_t x, uint8_t y);

}  // namespace vanto
