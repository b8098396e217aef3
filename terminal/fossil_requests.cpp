#include <cstdint>
#include <string>

#include "platform/fossil_abi.h"
#include "screen/charset_filter.h"
#include "platform/program_exit.h"
#include "terminal/caller_line.h"
#include "terminal/fossil_requests.h"
#include "terminal/terminal_output.h"

namespace vanto {
namespace {

// Line byte of request 00h: 8 data bits, no parity, 1 stop bit; 0 for a speed the
// door does not use.
uint8_t LineByteForSpeed(uint16_t speed) {
  switch (speed) {
    case 38400: return 0x23;
    case 19200: return 0x03;
    case 9600: return 0xE3;
    default: return 0;
  }
}

FossilRegisters Request(const Terminal& term, uint8_t function, uint8_t al = 0) {
  FossilRegisters registers;
  registers.ax = MakeWord(function, al);
  registers.dx = term.FossilPort;
  return registers;
}

}  // namespace

bool FossilInit(Terminal& term, uint8_t port, uint16_t speed) {
  FossilRegisters init;
  init.ax = MakeWord(fossil::kInit, 0);
  init.bx = 0;  // no break-flag signature
  init.dx = port;
  term.platform.FossilInterrupt(init);
  if (LowByte(init.bx) < port) return false;
  // Without a driver, interrupt 14h never answers with the signature.
  if (init.ax != fossil::kSignature) return false;
  term.FossilPort = port;
  // The driver converts the caller's line to UTF-8 by the same setting; the frame then
  // sends every cell as its glyph.
  const bool utf8 =
      AsksForUtf8(term.platform.DosGetEnvironment("VANTO_CHARSET" + std::to_string(port)));
  term.caller.next.charset = utf8 ? CallerCharset::Utf8 : CallerCharset::Cp437;
  uint8_t line = LineByteForSpeed(speed);
  if (line == 0) return false;
  FossilRegisters set_line = Request(term, fossil::kSetLine, line);
  term.platform.FossilInterrupt(set_line);
  return true;
}

void FossilDeinit(Terminal& term) {
  // What the driver has not taken yet goes first; 05h then drains the rest.
  if (CallerInUse(term)) HandOutQueued(term);
  FossilRegisters registers = Request(term, fossil::kDeinit);
  term.platform.FossilInterrupt(registers);
}

void FossilSendChar(Terminal& term, uint8_t byte) {
  FossilRegisters registers = Request(term, fossil::kTransmit, byte);
  term.platform.FossilInterrupt(registers);
}

uint16_t FossilSendBlock(Terminal& term, const uint8_t* data, uint16_t length) {
  FossilRegisters registers = Request(term, fossil::kWriteBlock);
  registers.cx = length;
  registers.es_di = data;
  term.platform.FossilInterrupt(registers);
  return registers.ax;
}

uint8_t FossilReceiveChar(Terminal& term) {
  FossilRegisters registers = Request(term, fossil::kReceive);
  term.platform.FossilInterrupt(registers);
  return LowByte(registers.ax);
}

uint16_t FossilStatus(Terminal& term) {
  FossilRegisters registers = Request(term, fossil::kStatus);
  term.platform.FossilInterrupt(registers);
  return registers.ax;
}

bool FossilCarrier(Terminal& term) { return (FossilStatus(term) & fossil::kStatusCarrier) != 0; }

bool FossilDataReady(Terminal& term) { return (FossilStatus(term) & fossil::kStatusDataReady) != 0; }

void CarrierLossStop(Terminal& term) {
  // Nothing of the normal exit runs: the line is not released and the cursor stays
  // hidden; no hand-back has happened. The pause is the BIOS wait alone: the carrier
  // is known to be gone.
  term.CarrierLost = true;
  TermSetForeground(term, 7);
  term.platform.VideoMessage(std::string(kErrorPrefix).append("Carrier lost"));
  term.platform.BiosWait(1000u * 1000u);
  throw ProgramExit{0};
}

}  // namespace vanto
