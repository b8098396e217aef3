// The host terminal's key bytes as PC keys: printable characters as their CP437 byte
// (UTF-8 mapped back), Enter 13, Esc 27, Backspace 8, Tab 9, and the extended keys of
// the usual xterm, VT and Linux console sequences as 0 followed by the scan code.
// Pure and clock-free: the caller says how long ago the last byte came, so a lone Esc
// is told from the start of a sequence by a test as well as by the platform.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "screen/cp437.h"

namespace vanto {

// A lone Esc becomes a key once this long has passed without a further byte.
inline constexpr std::chrono::milliseconds kLoneEscapeDelay{50};

// PC scan codes of the extended keys.
namespace scan {
inline constexpr uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPageUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPageDown = 81;
inline constexpr uint8_t kInsert = 82;
inline constexpr uint8_t kDelete = 83;
inline constexpr uint8_t kF11 = 133;
inline constexpr uint8_t kF12 = 134;
}  // namespace scan

struct HostKeyboardDecoder {
  std::string sequence;       // an escape sequence under way, from its ESC
  Utf8Decoder utf8;
  std::deque<uint8_t> keys;   // PC key bytes ready to be read
};

// Bytes that arrived from the terminal just now.
void HostKeyboardFeed(HostKeyboardDecoder& decoder, std::string_view bytes);
// Time has passed: since_last_byte after the last byte fed, an unfinished sequence is
// given up (kLoneEscapeDelay or more): a lone ESC is the Esc key, anything after it
// plain keys.
void HostKeyboardExpire(HostKeyboardDecoder& decoder, std::chrono::milliseconds since_last_byte);
// True while bytes are held back waiting for the rest of a sequence.
bool HostKeyboardPending(const HostKeyboardDecoder& decoder);

}  // namespace vanto
