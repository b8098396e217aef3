// The order of the eight colours. The PC numbers them with bit 0 blue and bit 2 red
// (1 blue, 4 red), ANSI's SGR 30-37 and 40-47 the other way round (1 red, 4 blue). The
// swap of bits 0 and 2 is its own inverse, so one table turns either into the other.
#pragma once

#include <array>
#include <cstdint>

namespace vanto {

inline constexpr std::array<uint8_t, 8> kColourOrderSwap = {0, 4, 2, 6, 1, 5, 3, 7};

// PC colour number modulo 8 to ANSI colour number.
constexpr uint8_t PcToAnsiColour(uint8_t pc_colour) { return kColourOrderSwap[pc_colour & 7u]; }
// ANSI colour number modulo 8 to PC colour number.
constexpr uint8_t AnsiToPcColour(uint8_t ansi_colour) {
  return kColourOrderSwap[ansi_colour & 7u];
}

}  // namespace vanto
