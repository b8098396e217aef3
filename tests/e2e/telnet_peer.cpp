/*
 * Splits a telnet byte stream into data and commands. The reader is a state machine whose state
 * lives in the object, so each call resumes where the previous piece stopped. The filter after it
 * keeps nothing between calls and needs a stream in which no timing mark is cut in two.
 */
#include "e2e/telnet_peer.h"

namespace vanto::e2e {
namespace {

constexpr unsigned char kIac = 0xFF;
constexpr unsigned char kSb = 0xFA;
constexpr unsigned char kSe = 0xF0;

bool TakesOption(unsigned char command) { return command >= 0xFB && command <= 0xFE; }

}  // namespace

std::string TelnetReader::Data(std::string_view bytes) {
  std::string data;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    switch (state_) {
      case State::Data:
        if (byte == kIac)
          state_ = State::Iac;
        else
          data.push_back(c);
        break;
      case State::Iac:
        if (byte == kIac) {
          data.push_back(c);
          state_ = State::Data;
          break;
        }
        commands_.push_back(c);
        state_ = byte == kSb ? State::Sub : TakesOption(byte) ? State::Option : State::Data;
        break;
      case State::Option:
        // The command byte was stored on the way into this state, so the last byte of commands_
        // tells DO from WILL, WONT and DONT.
        if (commands_.ends_with('\xFD') && byte == 0x06) ++timing_marks_;
        commands_.push_back(c);
        state_ = State::Data;
        break;
      case State::Sub:
        commands_.push_back(c);
        if (byte == kIac) state_ = State::SubIac;
        break;
      case State::SubIac:
        commands_.push_back(c);
        // Only SE after IAC ends a subnegotiation; a doubled 0xFF leads back into it.
        state_ = byte == kSe ? State::Data : State::Sub;
        break;
    }
  }
  return data;
}

std::string WithoutTimingMarks(std::string_view wire) {
  std::string out;
  for (size_t i = 0; i < wire.size(); ++i) {
    if (static_cast<unsigned char>(wire[i]) == kIac && i + 1 < wire.size()) {
      if (wire.substr(i + 1, 2) == "\xFD\x06") {
        // Two here and one from the loop header skip all three bytes.
        i += 2;
        continue;
      }
      out.push_back(wire[i++]);  // IAC and the byte after it, which is no data
    }
    out.push_back(wire[i]);
  }
  return out;
}

}  // namespace vanto::e2e
