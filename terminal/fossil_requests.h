// The FOSSIL requests: interrupt 14h through Platform::FossilInterrupt, and the stop
// for a lost carrier.
#pragma once

#include <cstdint>

#include "terminal/terminal.h"

namespace vanto {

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

}  // namespace vanto
