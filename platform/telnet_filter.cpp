#include "platform/telnet_filter.h"

namespace vanto {

namespace {

using OptionState = TelnetFilter::OptionState;

bool LocalSupported(uint8_t option) {
  return option == telnet::kEcho || option == telnet::kSuppressGoAhead ||
         option == telnet::kBinary;
}

bool RemoteSupported(uint8_t option) {
  return option == telnet::kBinary || option == telnet::kSuppressGoAhead;
}

void AppendCommand(std::string& out, uint8_t verb, uint8_t option) {
  out.push_back(static_cast<char>(telnet::kIac));
  out.push_back(static_cast<char>(verb));
  out.push_back(static_cast<char>(option));
}

// One side of an option: a request to enable (enable true) or disable it arrives.
// Answers only when the state changes on our account, so acknowledgements are never
// answered and refusals are never repeated back and forth.
void Answer(OptionState& state, bool enable, bool supported, uint8_t agree, uint8_t refuse,
            uint8_t option, std::string& replies) {
  if (enable) {
    if (state == OptionState::No) {
      if (supported) {
        state = OptionState::Yes;
        AppendCommand(replies, agree, option);
      } else {
        AppendCommand(replies, refuse, option);
      }
    } else {
      state = OptionState::Yes;  // WantYes: the answer to our own request
    }
  } else {
    if (state == OptionState::Yes) AppendCommand(replies, refuse, option);
    state = OptionState::No;
  }
}

}  // namespace

void AppendTelnetEscaped(std::string& out, std::string_view data) {
  for (char c : data) {
    out.push_back(c);
    if (static_cast<uint8_t>(c) == telnet::kIac) out.push_back(c);
  }
}

std::string TelnetFilter::Start() {
  std::string out;
  AppendCommand(out, telnet::kWill, telnet::kEcho);
  AppendCommand(out, telnet::kWill, telnet::kSuppressGoAhead);
  AppendCommand(out, telnet::kWill, telnet::kBinary);
  AppendCommand(out, telnet::kDo, telnet::kBinary);
  AppendCommand(out, telnet::kDo, telnet::kSuppressGoAhead);
  local[telnet::kEcho] = OptionState::WantYes;
  local[telnet::kSuppressGoAhead] = OptionState::WantYes;
  local[telnet::kBinary] = OptionState::WantYes;
  remote[telnet::kBinary] = OptionState::WantYes;
  remote[telnet::kSuppressGoAhead] = OptionState::WantYes;
  return out;
}

void TelnetFilter::Data(uint8_t byte, std::string& data) {
  // A telnet line end is CR LF or CR NUL; the door expects the CR of the Enter key.
  if (after_cr && (byte == '\0' || byte == '\n')) {
    after_cr = false;
    return;
  }
  after_cr = byte == '\r';
  data.push_back(static_cast<char>(byte));
}

void TelnetFilter::Command(uint8_t byte, std::string& data) {
  if (byte == telnet::kIac) {
    Data(byte, data);
    parse = ParseState::Data;
  } else if (byte >= telnet::kWill) {
    verb = byte;
    parse = ParseState::Verb;
  } else if (byte == telnet::kSb) {
    parse = ParseState::Sub;
  } else {
    parse = ParseState::Data;  // NOP, GA, AYT, a stray SE …: nothing for the door
  }
}

std::string TelnetFilter::TimingMark() {
  std::string out;
  AppendCommand(out, telnet::kDo, telnet::kTimingMark);
  ++marks_sent;
  return out;
}

void TelnetFilter::Negotiate(uint8_t option, std::string& replies) {
  // Either answer to a mark says the caller read up to it; the option never turns on.
  if (option == telnet::kTimingMark && (verb == telnet::kWill || verb == telnet::kWont) &&
      marks_answered < marks_sent) {
    ++marks_answered;
    return;
  }
  switch (verb) {
    case telnet::kWill:
      Answer(remote[option], true, RemoteSupported(option), telnet::kDo, telnet::kDont, option,
             replies);
      break;
    case telnet::kWont:
      Answer(remote[option], false, false, telnet::kDo, telnet::kDont, option, replies);
      break;
    case telnet::kDo:
      Answer(local[option], true, LocalSupported(option), telnet::kWill, telnet::kWont, option,
             replies);
      break;
    default:  // DONT
      Answer(local[option], false, false, telnet::kWill, telnet::kWont, option, replies);
      break;
  }
}

void TelnetFilter::Receive(std::string_view bytes, std::string& data, std::string& replies) {
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    switch (parse) {
      case ParseState::Data:
        if (byte == telnet::kIac) {
          parse = ParseState::Iac;
        } else {
          Data(byte, data);
        }
        break;
      case ParseState::Iac:
        Command(byte, data);
        break;
      case ParseState::Verb:
        Negotiate(byte, replies);
        parse = ParseState::Data;
        break;
      case ParseState::Sub:
        if (byte == telnet::kIac) parse = ParseState::SubIac;
        break;
      case ParseState::SubIac:
        // IAC SE ends the subnegotiation and IAC IAC is a byte inside it; any other
        // command means the caller never closed it, so it ends there too.
        if (byte == telnet::kSe) {
          parse = ParseState::Data;
        } else if (byte == telnet::kIac) {
          parse = ParseState::Sub;
        } else {
          Command(byte, data);
        }
        break;
    }
  }
}

}  // namespace vanto
