// The FOSSIL driver's interface, interrupt 14h, as both sides of the seam speak it: the
// function numbers (AH of a request), the status word of request 03h, and the signature
// an initialised driver answers with.
#pragma once

#include <cstdint>

namespace vanto::fossil {

inline constexpr uint8_t kSetLine = 0x00;     // AL: the line byte
inline constexpr uint8_t kTransmit = 0x01;    // AL: the byte, waiting while the buffer is full
inline constexpr uint8_t kReceive = 0x02;     // waits for a byte
inline constexpr uint8_t kStatus = 0x03;
inline constexpr uint8_t kInit = 0x04;        // DX: the port; BX: the break-flag signature
inline constexpr uint8_t kDeinit = 0x05;      // the rest goes out first
inline constexpr uint8_t kWriteBlock = 0x19;  // CX bytes at ES:DI, no wait; AX: those taken

// AX after request 04h when a driver has the port.
inline constexpr uint16_t kSignature = 0x1954;

// Line status (AH) and modem status (AL) bits of request 03h.
inline constexpr uint16_t kStatusAlwaysSet = 0x0008;
inline constexpr uint16_t kStatusCarrier = 0x0080;
inline constexpr uint16_t kStatusDataReady = 0x0100;
inline constexpr uint16_t kStatusTransmitRoom = 0x2000;
inline constexpr uint16_t kStatusTransmitEmpty = 0x4000;
// AX of request 02h when no byte came in time.
inline constexpr uint16_t kReceiveTimeout = 0x8000;

}  // namespace vanto::fossil
