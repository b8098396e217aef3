// The telnet protocol on a caller's connection, without I/O: data bytes out with 0xFF
// doubled, commands and option negotiation taken out of the input together with the
// replies they call for. Negotiation follows the "Q method" so that each option change
// is answered once and two agreeing sides never loop.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vanto {

namespace telnet {
inline constexpr uint8_t kSe = 240;
inline constexpr uint8_t kSb = 250;
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kIac = 255;
inline constexpr uint8_t kBinary = 0;
inline constexpr uint8_t kEcho = 1;
inline constexpr uint8_t kSuppressGoAhead = 3;
inline constexpr uint8_t kTimingMark = 6;
}  // namespace telnet

// Data bytes for the wire: each 0xFF doubled.
void AppendTelnetEscaped(std::string& out, std::string_view data);

struct TelnetFilter {
  enum class OptionState : uint8_t { No, Yes, WantYes };
  enum class ParseState : uint8_t { Data, Iac, Verb, Sub, SubIac };

  // What the door asks for at the start: it echoes and suppresses go-ahead, and both
  // directions are binary, so the caller's terminal leaves drawing to the door.
  std::string Start();
  // Takes bytes from the connection, split anywhere; appends the caller's data bytes
  // to data and the negotiation answers to replies. CR NUL and CR LF come out as CR.
  void Receive(std::string_view bytes, std::string& data, std::string& replies);
  // A timing mark (DO TIMING-MARK) for the wire: the caller's WILL or WONT TIMING-MARK
  // comes back once it has read that far, and is counted, never answered.
  std::string TimingMark();

  ParseState parse = ParseState::Data;
  uint8_t verb = 0;
  bool after_cr = false;
  std::array<OptionState, 256> local{};   // options this side performs (WILL / DO)
  std::array<OptionState, 256> remote{};  // options the caller's side performs
  uint64_t marks_sent = 0;
  uint64_t marks_answered = 0;

 private:
  void Command(uint8_t byte, std::string& data);
  void Negotiate(uint8_t option, std::string& replies);
  void Data(uint8_t byte, std::string& data);
};

}  // namespace vanto
